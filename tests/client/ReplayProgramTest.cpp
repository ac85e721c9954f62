// ArenaClient --replay on a private X server: a recording made with the
// recording writer, played by the real program, driven with real key presses
// and read from the window's pixels and the program's console.
#include "DesktopTools.h"
#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/ReportExtension.h"
#include "Platform/PlatformThread.h"
#include "ProgramPaths.h"
#include "Replay/DemoChunkWriter.h"
#include "Replay/DemoFormat.h"
#include "Replay/DemoHeader.h"
#include "Replay/DemoKeyframeBuilder.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kAda = 0x1111222233334444u;
constexpr std::uint64_t kBob = 0x5555666677778888u;
constexpr std::uint64_t kCy = 0x9999aaaabbbbccccu;
constexpr std::uint32_t kLength = 19950;
// Ada stands at (400, 300) and steps to (550, 300) 8 s in; Bob stays at
// (700, 500). Ada's shots have hit Bob once by then, three times after. Cy
// joins at 9 s, at (700, 200).
constexpr std::uint32_t kStep = 8000;
constexpr float kBobX = 700.0f;
constexpr float kBobY = 500.0f;
constexpr float kAdaY = 300.0f;
constexpr std::uint32_t kCyJoins = 9000;
constexpr float kCyX = 700.0f;
constexpr float kCyY = 200.0f;

float AdaX(std::uint32_t time)
{
    return time < kStep ? 400.0f : 550.0f;
}

// Where a world point shows while the camera looks at center: the view is
// 800 by 600 world units on the 1920 by 1080 window.
sf::Vector2i Pixel(float x, float y, float centerX, float centerY)
{
    return sf::Vector2i(static_cast<int>((x - centerX) * 2.4f + 960.0f),
                        static_cast<int>((y - centerY) * 1.8f + 540.0f));
}

// Following Ada, Bob shows here before and after her step; following Bob,
// Ada does.
const sf::Vector2i kBobEarly = Pixel(kBobX, kBobY, AdaX(0), kAdaY);
const sf::Vector2i kBobLate = Pixel(kBobX, kBobY, AdaX(kStep), kAdaY);
const sf::Vector2i kAdaEarly = Pixel(AdaX(0), kAdaY, kBobX, kBobY);
const sf::Vector2i kAdaLate = Pixel(AdaX(kStep), kAdaY, kBobX, kBobY);
const sf::Vector2i kCyEarly = Pixel(kCyX, kCyY, AdaX(0), kAdaY);
const sf::Vector2i kCyLate = Pixel(kCyX, kCyY, AdaX(kStep), kAdaY);

Packet Greeting(std::uint64_t id, std::uint32_t entity, const std::string& name)
{
    Packet packet;
    packet.Init(id, MessageType::Hello, PlayerName::ToGreeting(name).c_str(), entity);
    packet.GetBody().playerUUID = id;
    return packet;
}

Packet Report(std::uint64_t id, std::uint32_t entity, std::uint32_t number, std::uint32_t time,
              float x, float y, std::uint16_t ping, std::uint32_t timesHitByAda)
{
    Packet packet;
    packet.Init(id, MessageType::PlayerPosition, "Player position update", entity);
    packet.GetHeader().messageNumber = number;
    packet.GetBody().position = Vector2<float>(x, y);
    packet.GetBody().playerUUID = id;
    ReportExtension record;
    record.hasMotion = true;
    record.sendTime = time + 7000; // the sender's own clock
    record.hasLink = true;
    record.linkCounter = number;
    record.ping = ping;
    record.loss = 0;
    if (timesHitByAda > 0)
    {
        record.hasHits = true;
        record.hitTableSize = 1;
        record.hitSlice.push_back({kAda, timesHitByAda});
    }
    EXPECT_TRUE(record.WriteTo(packet));
    return packet;
}

struct Recording
{
    std::vector<unsigned char> bytes;
    // Where each chunk ends, and the last time it holds.
    std::vector<std::size_t> chunkEnds;
    std::vector<std::uint32_t> chunkTimes;
};

// Chunks of a second and a keyframe every five, as the Server writes them.
Recording MakeRecording()
{
    DemoHeader header;
    header.startTime = 1798675200000u;
    header.port = 15000;
    header.arenaWidth = 2000;
    header.arenaHeight = 1000;
    header.title = "Replay test";
    header.version = "test";
    Recording recording;
    recording.bytes = header.Encode();

    struct Recorded
    {
        std::uint32_t time;
        Packet packet;
    };
    std::vector<Recorded> events = {{0, Greeting(kAda, 101, "Ada")},
                                    {10, Greeting(kBob, 202, "Bob")}};
    std::uint32_t number = 1;
    for (std::uint32_t time = 50; time <= kLength; time += 100, ++number)
    {
        if (time == kCyJoins + 50)
        {
            events.push_back({kCyJoins, Greeting(kCy, 303, "Cy")});
        }
        events.push_back({time, Report(kAda, 101, number, time, AdaX(time), kAdaY, 40, 0)});
        events.push_back({time + 3, Report(kBob, 202, number, time + 3, kBobX, kBobY, 70,
                                           time < kStep ? 1 : 3)});
        if (time > kCyJoins)
        {
            events.push_back({time + 5, Report(kCy, 303, number, time + 5, kCyX, kCyY, 90, 0)});
        }
    }
    // Bob's and Cy's last reports come just after the recording's length.
    events.pop_back();
    events.pop_back();

    DemoChunkWriter chunk;
    DemoKeyframeBuilder keyframes;
    const auto flush = [&](std::uint32_t until)
    {
        if (!chunk.Empty())
        {
            chunk.Finish(DemoFormat::ChunkKind::Events, chunk.FirstTime(), recording.bytes);
            recording.chunkEnds.push_back(recording.bytes.size());
            recording.chunkTimes.push_back(until);
        }
        if (until % 5000 == 0)
        {
            keyframes.Build(until, recording.bytes);
            recording.chunkEnds.push_back(recording.bytes.size());
            recording.chunkTimes.push_back(until);
        }
    };
    std::uint32_t second = 1;
    for (const Recorded& event : events)
    {
        while (event.time >= second * 1000)
        {
            flush(second * 1000);
            ++second;
        }
        EXPECT_TRUE(chunk.Add(event.time, event.packet));
        keyframes.Take(event.time, event.packet);
    }
    flush(second * 1000 + 1);
    return recording;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Pixels of an avatar's red within 40 pixels of the point.
int RedNear(const sf::Image& image, sf::Vector2i point)
{
    int count = 0;
    for (int y = std::max(0, point.y - 40); y < std::min(1080, point.y + 40); ++y)
    {
        for (int x = std::max(0, point.x - 40); x < std::min(1920, point.x + 40); ++x)
        {
            if (image.getPixel(static_cast<unsigned int>(x), static_cast<unsigned int>(y)) ==
                sf::Color::Red)
            {
                count += 1;
            }
        }
    }
    return count;
}

class ReplayProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        recording = MakeRecording();
        path = folder.Path() + "/match.zdemo";
    }

    void TearDown() override { EXPECT_EQ(client.Stop(), ""); }

    // The program plays the file at path, aimed at a Server that is the
    // test's own socket, which must hear nothing.
    void StartReplay()
    {
        ASSERT_TRUE(silentServer.IsOpen());
        client.ExpectTitle("Zentrofa - replay of match.zdemo");
        ASSERT_TRUE(client.Start({"--no-settings", "--server",
                                  "127.0.0.1:" + std::to_string(silentServer.LocalPort()),
                                  "--replay", path}));
        ASSERT_TRUE(client.PlaceWindow(0)) << client.Err();
        ASSERT_TRUE(DesktopTools::Focus(client.Window()));
    }

    // Presses the key and waits for the console to say the line once more.
    void Press(const std::string& keysym, const std::string& line)
    {
        const int before = CountOf(client.Out(), line);
        ASSERT_TRUE(DesktopTools::Key(keysym));
        ASSERT_TRUE(client.WaitForOut(line, before + 1))
            << keysym << " did not bring " << line << "\n"
            << client.Out();
    }

    // A key is held until the camera has answered, so that the press
    // reaches it whatever the frame it lands in.
    void Hold(const std::string& keysym, const std::string& line)
    {
        const int before = CountOf(client.Out(), line);
        ASSERT_TRUE(DesktopTools::KeyDown(keysym));
        const bool said = client.WaitForOut(line, before + 1);
        ASSERT_TRUE(DesktopTools::KeyUp(keysym));
        ASSERT_TRUE(said) << keysym << " did not bring " << line << "\n" << client.Out();
    }

    // Until the window shows the followed player at its centre and the
    // other at the pixel given, and not at the pixel it would be at the other
    // time.
    void ExpectShown(sf::Vector2i other, sf::Vector2i elsewhere,
                     sf::Vector2i third = sf::Vector2i(-100, -100), bool thirdShown = false)
    {
        const sf::Vector2i centre(960, 540);
        int atCentre = 0;
        int atOther = 0;
        int atElsewhere = 0;
        int atThird = 0;
        int blue = 0;
        const bool shown = WaitUntil(
            [&]
            {
                sf::Image image;
                if (!DesktopTools::CaptureWindow(client.Window(), image))
                {
                    return false;
                }
                atCentre = RedNear(image, centre);
                atOther = RedNear(image, other);
                atElsewhere = RedNear(image, elsewhere);
                atThird = RedNear(image, third);
                blue = DesktopTools::FindColor(image, sf::Color::Blue).count;
                return atCentre > 500 && atOther > 500 && atElsewhere == 0 &&
                       (thirdShown ? atThird > 500 : atThird == 0);
            },
            RunningClient::kTimeout);
        EXPECT_TRUE(shown) << "red pixels at the centre " << atCentre << ", at (" << other.x << ", "
                           << other.y << ") " << atOther << ", at (" << elsewhere.x << ", "
                           << elsewhere.y << ") " << atElsewhere;
        // A viewer has no avatar of its own.
        EXPECT_EQ(blue, 0);
    }

    // The scoreboard's console line while Tab is held.
    std::string Scoreboard()
    {
        const std::string mark = "MainScene(Scoreboard):";
        const int before = CountOf(client.Out(), mark);
        EXPECT_TRUE(DesktopTools::KeyDown("Tab"));
        EXPECT_TRUE(client.WaitForOut(mark, before + 1));
        EXPECT_TRUE(DesktopTools::KeyUp("Tab"));
        const std::string out = client.Out();
        const std::size_t start = out.rfind(mark);
        return start == std::string::npos ? "" : out.substr(start, out.find('\n', start) - start);
    }

    XvfbDisplay display{1920, 1080};
    TempDirectory folder;
    Recording recording;
    std::string path;
    UdpTestSocket silentServer;
    RunningClient client{"replay"};
};
} // namespace

TEST_F(ReplayProgramTest, ShowsThePlayersWhereTheyWereJumpsAndFollowsEach)
{
    WriteFile(path, recording.bytes);
    StartReplay();
    // The first player in the order of names is followed first.
    ASSERT_TRUE(client.WaitForOut("Replay(Camera): Following Ada."));
    Press("space", "Replay(Pause): Paused at ");
    Press("Home", "Replay(Jump): At 0.0 s.");

    Press("Right", "Replay(Jump): At 5.0 s.");
    ExpectShown(kBobEarly, kBobLate);
    const std::string early = Scoreboard();
    EXPECT_NE(early.find("[Ada: 1 hits, hit 0, ping 40 ms]"), std::string::npos) << early;
    EXPECT_NE(early.find("[Bob: 0 hits, hit 1, ping 70 ms]"), std::string::npos) << early;
    EXPECT_EQ(early.find("(you)"), std::string::npos) << early;

    Press("Right", "Replay(Jump): At 10.0 s.");
    ExpectShown(kBobLate, kBobEarly, kCyLate, true);
    const std::string later = Scoreboard();
    EXPECT_NE(later.find("[Ada: 3 hits, hit 0, ping 40 ms]"), std::string::npos) << later;

    // Back before Cy came: the match starts over from the keyframe, without
    // Cy, on the screen or the board.
    Press("Left", "Replay(Jump): At 5.0 s.");
    ExpectShown(kBobEarly, kBobLate, kCyEarly, false);
    const std::string back = Scoreboard();
    EXPECT_NE(back.find("[Ada: 1 hits, hit 0, ping 40 ms]"), std::string::npos) << back;
    EXPECT_EQ(back.find("[Cy"), std::string::npos) << back;

    Hold("bracketright", "Replay(Camera): Following Bob.");
    ExpectShown(kAdaEarly, kAdaLate);
    Hold("bracketleft", "Replay(Camera): Following Ada.");
    ExpectShown(kBobEarly, kBobLate);

    // Played on, Ada steps aside at 8 s; at 8x the end comes and pauses,
    // and the window stays.
    Press("space", "Replay(Pause): Playing from 5.0 s.");
    ExpectShown(kBobLate, kBobEarly);
    Press("plus", "Replay(Speed): 2x.");
    Press("plus", "Replay(Speed): 4x.");
    Press("plus", "Replay(Speed): 8x.");
    ASSERT_TRUE(client.WaitForOut("Replay(End): The recording ends at 19.9 s."));
    EXPECT_TRUE(client.IsRunning());
    EXPECT_NE(client.Out().find("Replay(Open): Playing match.zdemo, 19.9 s long."),
              std::string::npos);

    // Nothing was sent: not a greeting, not a report.
    EXPECT_TRUE(silentServer.Receive(500).empty());
}

TEST_F(ReplayProgramTest, ACutFilePlaysToItsLastWholeChunkAndSaysSoOnce)
{
    // Cut inside the chunk after 12 s.
    std::size_t chunk = 0;
    while (recording.chunkTimes[chunk] <= 12000)
    {
        ++chunk;
    }
    const std::size_t cut = (recording.chunkEnds[chunk - 1] + recording.chunkEnds[chunk]) / 2;
    recording.bytes.resize(cut);
    WriteFile(path, recording.bytes);
    StartReplay();
    const std::string said = "match.zdemo is cut after ";
    ASSERT_TRUE(client.WaitForOut(said)) << client.Out() << client.Err();

    // Its end is the last whole chunk's, and the players are there.
    Press("plus", "Replay(Speed): 2x.");
    Press("plus", "Replay(Speed): 4x.");
    ASSERT_TRUE(client.WaitForOut("Replay(End): The recording ends at 11.9 s."));
    ExpectShown(kBobLate, kBobEarly);
    // Played again, it says nothing more.
    Press("space", "Replay(Jump): At 0.0 s.");
    ASSERT_TRUE(client.WaitForOut("Replay(End): The recording ends at 11.9 s.", 2));
    EXPECT_EQ(CountOf(client.Out(), said), 1) << client.Out();
    EXPECT_EQ(CountOf(client.Out(), "is cut after"), 1);
}

TEST_F(ReplayProgramTest, AFileThatCannotPlaySaysWhyInOneLineWithoutAWindow)
{
    std::vector<unsigned char> newer = DemoHeader().Encode();
    newer[8] = static_cast<unsigned char>(DemoFormat::kVersion + 1);
    const std::string text = "not a recording at all\n";
    struct Case
    {
        const char* name;
        bool exists;
        std::vector<unsigned char> bytes;
        std::string line;
    };
    const Case cases[] = {
        {"text.zdemo", true, {text.begin(), text.end()}, "text.zdemo is not a Zentrofa recording."},
        {"newer.zdemo", true, newer, "newer.zdemo is a recording of format version 2, newer"},
        {"missing.zdemo", false, {}, "Cannot open "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = folder.Path() + "/" + c.name;
        if (c.exists)
        {
            WriteFile(file, c.bytes);
        }
        RunningClient refused(c.name);
        ASSERT_TRUE(refused.Start({"--no-settings", "--replay", file}));
        EXPECT_EQ(refused.WaitForExit(), 1);
        const std::string err = refused.Err();
        EXPECT_EQ(CountOf(err, "\n"), 1) << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_EQ(err.rfind("ArenaClient: ", 0), 0u) << err;
        // Nothing of the game started: no scene, no window's lines.
        EXPECT_EQ(refused.Out(), "");
        EXPECT_EQ(refused.Stop(), "");
    }
}

// The real Server records two players who stand still until it is killed:
// the file plays, both where they stood, up to the kill, and says whatever
// the cut left once at most.
TEST_F(ReplayProgramTest, AMatchTheRealServerRecordedUntilKilledPlaysToTheCut)
{
    const std::string recordings = folder.Path() + "/recordings";
    const std::uint16_t port = RunningServer::FreePort();
    TestProcess server;
    const std::string out = folder.Path() + "/server.out";
    ASSERT_TRUE(server.Start(
        ProgramPaths::Server(), {"--port", std::to_string(port), "--quiet", "--record", recordings},
        {{"XDG_DATA_HOME", folder.Path()}}, out, folder.Path() + "/server.err"));
    ASSERT_TRUE(WaitUntilFileContains(out, kWaitingLine, RunningServer::kTimeout));
    const Platform::SocketAddress address = LoopbackAddress(port);

    struct Player
    {
        Player(std::uint64_t id, const char* name, float x, float y)
            : id(id), name(name), x(x), y(y)
        {
        }
        std::uint64_t id;
        const char* name;
        float x;
        float y;
        UdpTestSocket socket;
        std::uint32_t entity = 0;
        std::uint32_t sent = 0;
    };
    Player players[2] = {{kAda, "Ada", AdaX(0), kAdaY}, {kBob, "Bob", kBobX, kBobY}};
    for (Player& player : players)
    {
        const std::string greeting = PlayerName::ToGreeting(player.name);
        ASSERT_TRUE(player.socket.SendPacket(
            MakeSentPacket(player.id, MessageType::Hello, greeting.c_str(), ++player.sent),
            address));
        Packet packet;
        while (player.entity == 0 && player.socket.ReceivePacket(packet, RunningServer::kTimeout))
        {
            if (packet.GetHeader().messageType == MessageType::Welcome)
            {
                player.entity = packet.GetBody().entityID;
            }
        }
        ASSERT_NE(player.entity, 0u) << player.name << " was not welcomed";
    }
    // Reports for about three seconds and a half: whole chunks, and the
    // kill in the middle of one.
    for (int round = 0; round < 70; ++round)
    {
        for (Player& player : players)
        {
            ASSERT_TRUE(player.socket.SendPacket(
                MakeSentPacket(player.id, MessageType::PlayerPosition, "Player position update",
                               ++player.sent, player.entity, player.id, player.x, player.y),
                address));
        }
        Platform::SleepMilliseconds(50);
    }
    server.Kill();
    std::vector<std::string> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(recordings, error), end; !error && it != end;
         it.increment(error))
    {
        files.push_back(it->path().string());
    }
    ASSERT_EQ(files.size(), 1u);
    std::filesystem::copy_file(files[0], path, error);
    ASSERT_FALSE(error) << error.message();

    StartReplay();
    ASSERT_TRUE(client.WaitForOut("Replay(Camera): Following Ada."));
    Press("plus", "Replay(Speed): 2x.");
    ASSERT_TRUE(client.WaitForOut("Replay(End): The recording ends at "));
    ExpectShown(kBobEarly, kBobLate);
    EXPECT_LE(CountOf(client.Out(), "is cut after"), 1) << client.Out();
    EXPECT_TRUE(client.IsRunning());
    const std::string said = client.Out();
    const std::size_t end = said.find("Replay(End): ");
    const std::size_t cut = said.find("is cut after");
    std::cout << "[ figures  ] the killed Server's file: "
              << std::filesystem::file_size(path, error) << " bytes; "
              << said.substr(end, said.find('\n', end) - end) << " "
              << (cut == std::string::npos ? std::string("(it ended on a whole chunk)")
                                           : said.substr(cut, said.find('\n', cut) - cut))
              << std::endl;
}
