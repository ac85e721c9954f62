// A match with shots: the real Server and two real ArenaClient programs,
// Ana and Bo, side by side on a private X server, driven with real keys and
// the real pointer. A test socket greets the server as well: it is a peer
// built to the packet alone, which ignores what rides after a report's text,
// and it tells the test where each player says it is.
#include "DesktopTools.h"
#include "LossyProxy.h"
#include "MatchView.h"
#include "Net/Packet.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// How long Ana holds her fire key, at least until she has fired twice (a
// loaded machine can take longer than this for a frame; a shot placed late
// can hit Bo in the frame it appears, before it is ever drawn, the next one
// flies on past him, safe, across his view): short enough that no shot of
// the burst is still near the spawn centre when Bo's second of safety there
// ends.
constexpr std::chrono::milliseconds kBurst(300);
constexpr std::uint64_t kScoreObserverID = 1; // below any client's random id
// Others' shots, on the victim's screen.
const sf::Color kRemoteShot(255, 200, 0, 255);
const std::string kFired = "Projectile initialized";
// What --shot-lines writes for each shot of another player that reaches a client.
const std::string kShotSeen = "Match(RemoteShot): Shot ";

class ShotsAndScoresEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(server.Start({"--arena", "2000x1500"}));
        ASSERT_TRUE(observer.SendPacket(
            MakeSentPacket(kScoreObserverID, MessageType::Hello, "hello", 1), server.Address()));
        Packet packet;
        ASSERT_TRUE(Hear(packet, RunningClient::kTimeout)); // its own relayed Hello
        ASSERT_TRUE(Hear(packet, RunningClient::kTimeout)); // its Welcome
        // Far out of every view, and never in a shot's way.
        ASSERT_TRUE(observer.SendPacket(
            MakeSentPacket(kScoreObserverID, MessageType::PlayerPosition, "Player position update",
                           2, packet.GetBody().entityID, kScoreObserverID, -5000.0f, -5000.0f),
            server.Address()));
        serverPort = server.Port();
        if (proxy != nullptr)
        {
            // The players only: the observer tells the test the truth.
            ASSERT_TRUE(proxy->Start(server.Address()));
            serverPort = proxy->Port();
        }
        anaID = StartClient(ana, 0, "Ana");
        boID = StartClient(bo, 1920, "Bo");
    }

    // Bo walks away from the spawn centre, Ana hits him; his line, the
    // spawn centre again, and both boards.
    void PlayAnaHitsBo()
    {
        // Bo walks right, away from the spawn centre where Ana stands.
        ASSERT_TRUE(DesktopTools::Focus(bo.Window()));
        ASSERT_TRUE(DesktopTools::KeyDown("d"));
        Vector2<float> boAt;
        ASSERT_TRUE(WaitForReport(
            boID, [](const Vector2<float>& at) { return at.x >= 230.0f; }, boAt));
        ASSERT_TRUE(DesktopTools::KeyUp("d"));
        // Its stop, repeated for a few frames: two reports in a row at one place.
        Vector2<float> previous = boAt;
        ASSERT_TRUE(WaitForReport(
            boID,
            [&previous](const Vector2<float>& at)
            {
                const bool still = at.x == previous.x;
                previous = at;
                return still;
            },
            boAt));
        WaitUntil([] { return false; }, 500);

        // Ana aims at Bo as her window shows him, and fires a burst: the first
        // shot hits, the rest fly on through the spawn centre where Bo is back
        // and safe, in his view for about a second.
        const sf::Vector2f aim = WorldToWindowPixel(boAt, Vector2<float>(100.0f, 100.0f));
        ASSERT_TRUE(DesktopTools::Focus(ana.Window()));
        ASSERT_TRUE(
            DesktopTools::PointAt(ana.Window(), static_cast<int>(aim.x), static_cast<int>(aim.y)));
        // The key is let go on a thread of its own, however long a capture
        // takes: a longer burst could hit Bo again once he is no longer safe.
        ASSERT_TRUE(DesktopTools::KeyDown("t"));
        bool released = false;
        std::thread release(
            [this, &released]
            {
                std::this_thread::sleep_for(kBurst);
                WaitUntil([this] { return CountOf(ana.Out(), kFired) >= 2; },
                          RunningClient::kTimeout);
                released = DesktopTools::KeyUp("t");
            });
        if (watchScreen)
        {
            // Bo's screen shows Ana's shots, in their own colour. Shots cross
            // his view in a second or two, so his window is watched from the
            // first shot on: on a busy machine one capture can take a good
            // part of that.
            DesktopTools::ColorSpot shots;
            sf::Image seen;
            EXPECT_TRUE(WaitUntil(
                [&]
                {
                    return DesktopTools::CaptureWindow(bo.Window(), seen) &&
                           (shots = DesktopTools::FindColor(seen, kRemoteShot)).count > 0;
                },
                RunningClient::kTimeout))
                << "Ana fired " << CountOf(ana.Out(), kFired) << " shot(s)";
            seen.saveToFile("match-bo-sees-ana-shots.png");
        }
        release.join();
        ASSERT_TRUE(released);

        // Bo takes the hit, says so and reports the spawn centre again.
        const std::string hitLine = "Player(TakeHit): Hit by player " + std::to_string(anaID) + ".";
        EXPECT_TRUE(bo.WaitForOut(hitLine)) << "Ana fired " << CountOf(ana.Out(), kFired);
        Vector2<float> boBack;
        EXPECT_TRUE(WaitForReport(
            boID, [](const Vector2<float>& at) { return at.x == 100.0f && at.y == 100.0f; },
            boBack));
        // Safe for a second after it: one hit, whatever else the burst held.
        WaitUntil([] { return false; }, 1500);
        EXPECT_EQ(CountOf(bo.Out(), "Player(TakeHit):"), 1u);
        EXPECT_EQ(CountOf(ana.Out(), "Player(TakeHit):"), 0u);
        // The log has it too, written by the receive thread with the next news.
        EXPECT_TRUE(bo.WaitForLog(hitLine + " \n"));

        // Every shot Ana fired reached Bo, once: her shots are numbered from
        // 1, her own print their line, the ones Bo saw print nothing there.
        fired = CountOf(ana.Out(), kFired);
        EXPECT_GT(fired, 0u);
        EXPECT_EQ(CountOf(bo.Out(), kFired), 0u);
        const std::string ofAna = " of player " + std::to_string(anaID) + ".\n";
        for (std::size_t shot = 1; shot <= fired; ++shot)
        {
            EXPECT_TRUE(bo.WaitForOut(kShotSeen + std::to_string(shot) + ofAna))
                << "shot " << shot << " of " << fired;
        }
        EXPECT_EQ(CountOf(bo.Out(), kShotSeen), fired);
        EXPECT_EQ(CountOf(ana.Out(), kShotSeen), 0u);

        // Most hits first, and both boards agree. The observer, whose reports
        // carry no record, shows with zeros, until the server hides it after
        // 30 s of silence. A player whose greeting was lost on the way shows
        // as a short form of its id.
        for (RunningClient* client : {&ana, &bo})
        {
            const bool isAna = client == &ana;
            const std::vector<std::string> anaRows =
                isAna ? std::vector<std::string>{"[Ana (you): 1 hits, hit 0, ping "}
                      : std::vector<std::string>{"[Ana: 1 hits, hit 0, ping ",
                                                 "[" + ShortID(anaID) + ": 1 hits, hit 0, ping "};
            const std::vector<std::string> boRows =
                isAna ? std::vector<std::string>{"[Bo: 0 hits, hit 1, ping ",
                                                 "[" + ShortID(boID) + ": 0 hits, hit 1, ping "}
                      : std::vector<std::string>{"[Bo (you): 0 hits, hit 1, ping "};
            std::size_t anaRow = std::string::npos;
            std::size_t boRow = std::string::npos;
            std::string board;
            // Held again until the board shows both rows: behind a bad network
            // a victim's table can take a few reports to come.
            WaitUntil(
                [&]
                {
                    board = Scoreboard(*client, isAna ? "match-ana-scoreboard.png"
                                                      : "match-bo-scoreboard.png");
                    anaRow = FindAny(board, anaRows);
                    boRow = FindAny(board, boRows);
                    // Each player's ping, its own measure carried in its
                    // reports, once one has come back to it.
                    return anaRow != std::string::npos && boRow != std::string::npos &&
                           HasPing(board, anaRow) && HasPing(board, boRow);
                },
                RunningClient::kTimeout);
            EXPECT_NE(anaRow, std::string::npos) << board;
            EXPECT_NE(boRow, std::string::npos) << board;
            EXPECT_LT(anaRow, boRow) << board;
            EXPECT_TRUE(HasPing(board, anaRow)) << board;
            EXPECT_TRUE(HasPing(board, boRow)) << board;
            std::cout << "[ figures  ] " << client->Name() << "'s board: " << board << std::endl;
        }

        for (RunningClient* client : {&ana, &bo})
        {
            ASSERT_TRUE(DesktopTools::RequestClose(client->Window()));
            EXPECT_EQ(client->WaitForExit(5000), 0) << client->Name();
        }
        // The peer that ignores the record heard the reports all along.
        Packet packet;
        while (Hear(packet, 200))
        {
        }
    }

    void TearDown() override
    {
        for (const char* key : {"d", "t", "Tab"})
        {
            DesktopTools::KeyUp(key);
        }
        for (RunningClient* client : {&ana, &bo})
        {
            EXPECT_EQ(client->Stop(), "");
        }
        if (proxy != nullptr)
        {
            proxy->Stop();
        }
        EXPECT_EQ(server.Stop(), "");
        // What a peer that reads the text alone saw: the usual kinds of
        // packet, and every report reading as it always did.
        EXPECT_TRUE(strangeKinds.empty());
        EXPECT_GT(reportsHeard, 0);
        EXPECT_EQ(reportsWithOtherText, 0);
    }

    // The next packet the observer hears, judged as an older peer would.
    bool Hear(Packet& packet, int timeout)
    {
        if (!observer.ReceivePacket(packet, timeout))
        {
            return false;
        }
        const MessageType type = packet.GetHeader().messageType;
        if (type != MessageType::Hello && type != MessageType::Welcome &&
            type != MessageType::Disconnect && type != MessageType::PlayerPosition)
        {
            strangeKinds.insert(static_cast<int>(type));
        }
        if (type == MessageType::PlayerPosition)
        {
            ++reportsHeard;
            reportsWithOtherText += packet.GetBody().MessageText() != "Player position update";
        }
        return true;
    }

    std::uint64_t StartClient(RunningClient& client, int x, const std::string& name)
    {
        EXPECT_TRUE(client.StartFor(serverPort, {"--name", name, "--shot-lines"}));
        EXPECT_TRUE(client.PlaceWindow(x)) << client.Err();
        Packet hello;
        while (Hear(hello, RunningClient::kTimeout))
        {
            if (hello.GetHeader().messageType == MessageType::Hello &&
                hello.GetBody().MessageText() == name)
            {
                EXPECT_TRUE(client.WaitForLog(RunningClient::kConnectedLogLine));
                return hello.GetBody().playerUUID;
            }
        }
        ADD_FAILURE() << name << "'s greeting never came";
        return 0;
    }

    // Reads reports until the player's satisfies the condition; its last one.
    // Others' reports and keep-alives go on coming: the wait has an end of
    // its own.
    template <typename Condition>
    bool WaitForReport(std::uint64_t player, Condition condition, Vector2<float>& position)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(RunningClient::kTimeout);
        Packet packet;
        while (std::chrono::steady_clock::now() < end && Hear(packet, RunningClient::kTimeout))
        {
            if (packet.GetHeader().messageType == MessageType::PlayerPosition &&
                packet.GetBody().playerUUID == player)
            {
                position = packet.GetBody().position;
                if (condition(position))
                {
                    return true;
                }
            }
        }
        return false;
    }

    // Holds Tab in the client's window until its console shows the board,
    // captures the window with the board over it into a file, lets go.
    std::string Scoreboard(RunningClient& client, const std::string& file)
    {
        EXPECT_TRUE(DesktopTools::Focus(client.Window()));
        const int before = static_cast<int>(CountOf(client.Out(), "MainScene(Scoreboard):"));
        EXPECT_TRUE(DesktopTools::KeyDown("Tab"));
        EXPECT_TRUE(client.WaitForOut("MainScene(Scoreboard):", before + 1));
        sf::Image image;
        // A frame or two for the board to be drawn.
        WaitUntil([] { return false; }, 300);
        EXPECT_TRUE(DesktopTools::CaptureWindow(client.Window(), image));
        EXPECT_TRUE(image.saveToFile(file));
        EXPECT_TRUE(DesktopTools::KeyUp("Tab"));
        const std::string out = client.Out();
        const std::size_t line = out.rfind("MainScene(Scoreboard):");
        if (line == std::string::npos)
        {
            return "";
        }
        return out.substr(line, out.find('\n', line) - line);
    }

    // Whether the row starting there ends in "ping N ms]", N a number.
    static bool HasPing(const std::string& line, std::size_t row)
    {
        const std::size_t ping = line.find(", ping ", row);
        const std::size_t end = line.find(" ms]", ping);
        if (ping == std::string::npos || end == std::string::npos || end > line.find(']', row))
        {
            return false;
        }
        const std::string digits = line.substr(ping + 7, end - ping - 7);
        return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    }

    static int CountIn(const sf::Image& image, const sf::IntRect& area, const sf::Color& colour,
                       int lightLevel = 256)
    {
        int count = 0;
        for (int y = std::max(area.top, 0);
             y < std::min(area.top + area.height, static_cast<int>(image.getSize().y)); ++y)
        {
            for (int x = std::max(area.left, 0);
                 x < std::min(area.left + area.width, static_cast<int>(image.getSize().x)); ++x)
            {
                const sf::Color pixel =
                    image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                count += pixel == colour ||
                         (pixel.r >= lightLevel && pixel.g >= lightLevel && pixel.b >= lightLevel);
            }
        }
        return count;
    }

    static void SaveScreenshot(const sf::Image& image, const std::string& name)
    {
        const std::string path = name + ".png";
        EXPECT_TRUE(image.saveToFile(path));
        std::cout << "Screenshot: " << std::filesystem::absolute(path).string() << std::endl;
    }

    // The first of the texts found in the line, where it starts.
    static std::size_t FindAny(const std::string& line, const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
        {
            const std::size_t at = line.find(text);
            if (at != std::string::npos)
            {
                return at;
            }
        }
        return std::string::npos;
    }

    // How the scoreboard names a player it has no name for.
    static std::string ShortID(std::uint64_t player)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text = "#";
        for (int shift = 16; shift >= 0; shift -= 4)
        {
            text += digits[(player >> shift) & 0xF];
        }
        return text;
    }

    static std::size_t CountOf(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
        {
            ++count;
        }
        return count;
    }

    // Set by a test that puts the players behind a bad network.
    std::unique_ptr<LossyProxy> proxy;
    // Whether Bo's window is watched for Ana's shots. On a loaded machine
    // behind a bad network, Ana may fire one shot, which hits Bo a frame
    // after it appears: a capture can miss it, the lines cannot.
    bool watchScreen = true;
    // Ana's shots, each of which reached Bo.
    std::size_t fired = 0;
    XvfbDisplay display{3840, 1080};
    RunningServer server;
    std::uint16_t serverPort = 0;
    UdpTestSocket observer;
    RunningClient ana{"Ana"};
    RunningClient bo{"Bo"};
    std::uint64_t anaID = 0;
    std::uint64_t boID = 0;
    std::set<int> strangeKinds;
    int reportsHeard = 0;
    int reportsWithOtherText = 0;
};
} // namespace

TEST_F(ShotsAndScoresEndToEndTest, AnaHitsBoAndBothScoreboardsSaySo)
{
    PlayAnaHitsBo();
}

// The arena of 2000 by 1500: Bo walks right, then up into the top border and
// keeps the key down; the border stops him, every centre he reports stays
// inside the walls, his screen shows the green border, and Ana's minimap
// shows him as a red marker beside her own white one. Her HUD is there too.
TEST_F(ShotsAndScoresEndToEndTest, TheBorderStopsBoAndAnasMinimapShowsHim)
{
    const auto inside = [](const Vector2<float>& at)
    { return at.x >= 20.0f && at.y >= 20.0f && at.x <= 1980.0f && at.y <= 1480.0f; };
    ASSERT_TRUE(DesktopTools::Focus(bo.Window()));
    ASSERT_TRUE(DesktopTools::KeyDown("d"));
    Vector2<float> boAt;
    ASSERT_TRUE(WaitForReport(
        boID, [](const Vector2<float>& at) { return at.x >= 300.0f; }, boAt));
    ASSERT_TRUE(DesktopTools::KeyUp("d"));
    ASSERT_TRUE(DesktopTools::KeyDown("z"));
    // Up against the border (a player's radius is 20, the border 20 thick),
    // then held there for two seconds more.
    ASSERT_TRUE(WaitForReport(
        boID, [](const Vector2<float>& at) { return at.y <= 45.0f; }, boAt));
    std::vector<Vector2<float>> reported;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Packet packet;
    while (std::chrono::steady_clock::now() < end && Hear(packet, 500))
    {
        if (packet.GetHeader().messageType == MessageType::PlayerPosition &&
            packet.GetBody().playerUUID == boID)
        {
            reported.push_back(packet.GetBody().position);
        }
    }
    ASSERT_TRUE(DesktopTools::KeyUp("z"));
    ASSERT_FALSE(reported.empty()) << "Bo reports every frame while he pushes";
    for (const Vector2<float>& at : reported)
    {
        EXPECT_TRUE(inside(at)) << "Bo reported (" << at.x << ", " << at.y << ")";
    }
    boAt = reported.back();
    EXPECT_GE(boAt.y, 20.0f);
    EXPECT_LE(boAt.y, 45.0f);

    // Bo's window, centred on him: the top border right across it, away from
    // the minimap in the top-left corner.
    sf::Image image;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(bo.Window(), image) &&
                   CountIn(image, sf::IntRect(300, 300, 1620, 780), sf::Color::Green) > 5000;
        },
        RunningClient::kTimeout))
        << "the green border on Bo's screen";
    SaveScreenshot(image, "arena-bo-at-the-border");

    // Ana's minimap: the arena's width is 150 pixels from (50, 50), Bo's
    // marker in red where he stands, Ana's white one at the spawn point.
    const sf::Vector2i marker(static_cast<int>(50.0f + boAt.x * 0.075f),
                              static_cast<int>(50.0f + boAt.y * 0.075f));
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(ana.Window(), image) &&
                   CountIn(image, sf::IntRect(marker.x - 6, marker.y - 6, 13, 13), sf::Color::Red) >
                       30;
        },
        RunningClient::kTimeout))
        << "a red marker around (" << marker.x << ", " << marker.y << ")";
    EXPECT_GT(CountIn(image, sf::IntRect(52, 52, 12, 12), sf::Color::White), 30);
    // The HUD: the server's address, Ana's ping and the players, white on
    // its panel in the top-right corner.
    EXPECT_GT(CountIn(image, sf::IntRect(1400, 0, 520, 140), sf::Color::White, 200), 200);
    SaveScreenshot(image, "arena-ana-minimap-and-hud");
}

// The same match with both players behind a fifth of their datagrams lost,
// a tenth duplicated, all late and some overtaken, each way: every shot
// still reaches Bo, the hit is taken once, and both boards agree.
class ShotsAndScoresBehindLossyProxyTest : public ShotsAndScoresEndToEndTest
{
protected:
    void SetUp() override
    {
        proxy =
            std::make_unique<LossyProxy>(LossyProxy::BothWays(LossyProxy::Profile::BadNetwork, 19));
        watchScreen = false;
        ShotsAndScoresEndToEndTest::SetUp();
    }
};

TEST_F(ShotsAndScoresBehindLossyProxyTest, AnaHitsBoAndBothScoreboardsSaySo)
{
    const auto start = std::chrono::steady_clock::now();
    PlayAnaHitsBo();
    const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << "[ figures  ] the match behind "
              << LossyProxy::NameOf(LossyProxy::Profile::BadNetwork) << " took " << taken.count()
              << " ms; Ana fired " << fired << " shot(s), Bo saw each (" << proxy->Summary() << ")"
              << std::endl;
}
