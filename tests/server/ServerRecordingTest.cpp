#include "CapturedOutput.h"
#include "Net/NetworkProtocol.h"
#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/ReportExtension.h"
#include "Net/SessionToken.h"
#include "Platform/PlatformRecordFile.h"
#include "Platform/PlatformThread.h"
#include "ProgramPaths.h"
#include "RecordingEvents.h"
#include "Relay/NetworkingComponentServer.h"
#include "Relay/ServerSettings.h"
#include "Replay/DemoReader.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kAda = 0x00A0A0A0A0A0A0A1u;
constexpr std::uint64_t kBob = 0x00B0B0B0B0B0B0B2u;
const std::string kStopped = "Server(Record): Recording stopped: ";

// A test player: its socket, what the Server gave it, and what it sent.
struct TestPlayer
{
    std::uint64_t id = 0;
    std::string name;
    UdpTestSocket socket;
    std::uint32_t entity = 0;
    std::uint64_t token = 0;
    std::uint32_t sent = 0;

    bool Greet(const Platform::SocketAddress& server)
    {
        if (!socket.SendPacket(
                MakeSentPacket(id, MessageType::Hello, PlayerName::ToGreeting(name).c_str(), 1),
                server))
        {
            return false;
        }
        Packet welcome;
        if (!ReceiveMatching(socket, welcome, IsWelcome))
        {
            return false;
        }
        SessionToken carried;
        entity = welcome.GetBody().entityID;
        if (SessionToken::ReadFrom(welcome, carried) == RecordReader::Result::Read)
        {
            token = carried.value;
        }
        return entity != 0 && token != 0;
    }

    // Reports as our clients do: a record with motion and a shot, and the
    // session token; at x = the report's number.
    bool Report(const Platform::SocketAddress& server, float x)
    {
        ++sent;
        Packet packet = MakeSentPacket(id, MessageType::PlayerPosition, "Player position update",
                                       sent + 1, entity, id, x, -x);
        ReportExtension extension;
        extension.hasMotion = true;
        extension.sendTime = sent * 16;
        extension.hasShots = true;
        ShotReport shot;
        shot.id = sent;
        shot.spawn = Vector2<float>(x, -x);
        shot.direction = Vector2<float>(0.0f, 1.0f);
        extension.shots.push_back(shot);
        if (!extension.WriteTo(packet))
        {
            return false;
        }
        return socket.SendPacket(WithSessionToken(packet, token), server);
    }
};

// What a recording of the two players must hold, however it was cut: both
// greetings, with the names and entities the Server gave, before any of
// their reports; every report as its player sent it, in order, without the
// token; times that never go back.
void ExpectTheMatch(const std::vector<DemoEvent>& events, const TestPlayer& ada,
                    const TestPlayer& bob)
{
    std::map<std::uint64_t, const TestPlayer*> players = {{ada.id, &ada}, {bob.id, &bob}};
    std::map<std::uint64_t, bool> greeted;
    std::map<std::uint64_t, std::uint32_t> lastNumber;
    std::uint32_t lastTime = 0;
    for (const DemoEvent& event : events)
    {
        EXPECT_GE(event.time, lastTime);
        lastTime = event.time;
        const PacketBody& body = event.packet.GetBody();
        ASSERT_EQ(1u, players.count(body.playerUUID)) << body.playerUUID;
        const TestPlayer& player = *players[body.playerUUID];
        EXPECT_EQ(player.entity, body.entityID);
        if (event.kind == DemoEvent::Kind::Greeting)
        {
            EXPECT_EQ(player.name, PlayerName::FromGreeting(body.MessageText()));
            greeted[player.id] = true;
            continue;
        }
        ASSERT_EQ(DemoEvent::Kind::Report, event.kind);
        EXPECT_TRUE(greeted[player.id]);
        const std::uint32_t number = event.packet.GetHeader().messageNumber;
        EXPECT_GT(number, lastNumber[player.id]);
        lastNumber[player.id] = number;
        EXPECT_EQ(static_cast<float>(number - 1), body.position.x);
        ReportExtension extension;
        ASSERT_EQ(RecordReader::Result::Read, ReportExtension::ReadFrom(event.packet, extension));
        ASSERT_EQ(1u, extension.shots.size());
        EXPECT_EQ(number - 1, extension.shots[0].id);
        EXPECT_FALSE(HoldsBytesOf(event.packet, player.token));
    }
    EXPECT_TRUE(greeted[ada.id]);
    EXPECT_TRUE(greeted[bob.id]);
    EXPECT_GT(lastNumber[ada.id], 1u);
    EXPECT_GT(lastNumber[bob.id], 1u);
}

struct RestoredRecordFileCalls
{
    ~RestoredRecordFileCalls() { Platform::SetRecordFileCalls({}); }
};

// The disk fills in the middle of the third write: half a chunk lands, and
// the write fails as a full disk's does.
TEST(ServerRecording, AFullDiskStopsRecordingWithItsLineWhileTheMatchGoesOn)
{
    TempDirectory folder;
    ScopedEnvironment data("XDG_DATA_HOME", folder.Path());
    RestoredRecordFileCalls restore;
    std::atomic<int> writes{0};
    Platform::RecordFileCalls calls;
    calls.write = [&writes](Platform::RecordFileHandle file, const void* bytes, std::size_t size,
                            std::string& problem)
    {
        if (++writes < 3)
        {
            return Platform::SystemRecordFileWrite(file, bytes, size, problem);
        }
        std::string ignored;
        Platform::SystemRecordFileWrite(file, bytes, size / 2, ignored);
        problem = "No space left on device";
        return false;
    };
    Platform::SetRecordFileCalls(calls);

    ServerSettings settings;
    settings.quiet = true;
    settings.record.folder = folder.Path() + "/recordings";
    TestPlayer ada;
    ada.id = kAda;
    ada.name = "Ada";
    TestPlayer bob;
    bob.id = kBob;
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    bool stopped = false;
    bool relayedAfter = false;
    {
        NetworkingComponentServer server(settings);
        ASSERT_TRUE(server.Init(NetworkProtocol::UDP));
        ASSERT_TRUE(server.Setup("127.0.0.1", 0));
        Platform::SocketAddress address{};
        ASSERT_TRUE(Platform::SocketLocalAddress(server.GetSocket(), &address));
        ASSERT_TRUE(ada.Greet(address));
        ASSERT_TRUE(bob.Greet(address));
        // Reports until recording stops: three chunks take about two seconds.
        for (int round = 0; round < 1500 && !stopped; ++round)
        {
            ASSERT_TRUE(ada.Report(address, static_cast<float>(ada.sent + 1)));
            ASSERT_TRUE(bob.Report(address, static_cast<float>(bob.sent + 1)));
            Platform::SleepMilliseconds(16);
            stopped = err.Text().find(kStopped) != std::string::npos;
        }
        // And the match goes on: Ada's next report reaches Bob, once he has
        // read what his socket held.
        while (!bob.socket.Receive(200).empty())
        {
        }
        const float next = static_cast<float>(ada.sent + 1);
        ASSERT_TRUE(ada.Report(address, next));
        Packet relayed;
        relayedAfter =
            ReceiveMatching(bob.socket, relayed,
                            [&](const Packet& packet) { return IsReportAt(packet, kAda, next); });
        server.StopThreads();
    }
    const std::string errors = err.End();
    out.End();
    ASSERT_TRUE(stopped) << errors;
    EXPECT_TRUE(relayedAfter);

    const std::vector<std::string> files = FilesIn(settings.record.folder);
    ASSERT_EQ(1u, files.size());
    const std::string line = kStopped + "cannot write " + files[0] + ": No space left on device.";
    EXPECT_EQ(line + "\n", errors);
    std::string logs;
    for (const std::string& log : FilesIn(folder.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs"))
    {
        logs += ReadWholeFile(log);
    }
    EXPECT_NE(std::string::npos, logs.find(line + " \n"));

    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenFile(files[0])) << reader.Problem();
    EXPECT_EQ(DemoReader::End::Torn, reader.GetEnd());
    EXPECT_EQ(1u, reader.Chunks().size());
    ExpectTheMatch(AllEvents(reader), ada, bob);
}

// Killed without a chance to write out anything, the Server leaves a file
// that reads up to its last whole chunk, with what was in it.
TEST(ServerRecording, AServerKilledMidMatchLeavesAFileThatReadsToTheCut)
{
    TempDirectory folder;
    const std::string recordings = folder.Path() + "/recordings";
    const std::uint16_t port = RunningServer::FreePort();
    TestProcess server;
    const std::string out = folder.Path() + "/out";
    ASSERT_TRUE(server.Start(ProgramPaths::Server(),
                             {"--port", std::to_string(port), "--quiet", "--record", recordings},
                             {{"XDG_DATA_HOME", folder.Path()}}, out, folder.Path() + "/err"));
    ASSERT_TRUE(WaitUntilFileContains(out, kWaitingLine, RunningServer::kTimeout))
        << ReadWholeFile(out);
    const Platform::SocketAddress address = LoopbackAddress(port);
    TestPlayer ada;
    ada.id = kAda;
    ada.name = "Ada";
    TestPlayer bob;
    bob.id = kBob;
    ASSERT_TRUE(ada.Greet(address));
    ASSERT_TRUE(bob.Greet(address));

    // At 60 reports a second each, until the file holds two whole event
    // chunks: then the kill comes in the middle of the third second or later.
    std::size_t chunks = 0;
    for (int round = 0; round < 1500 && chunks < 2; ++round)
    {
        ASSERT_TRUE(ada.Report(address, static_cast<float>(ada.sent + 1)));
        ASSERT_TRUE(bob.Report(address, static_cast<float>(bob.sent + 1)));
        Platform::SleepMilliseconds(16);
        const std::vector<std::string> files = FilesIn(recordings);
        DemoReader reader;
        if (round % 10 == 0 && files.size() == 1 &&
            reader.OpenFile(files[0]) == DemoReader::Open::Ok)
        {
            chunks = reader.Chunks().size();
        }
    }
    ASSERT_GE(chunks, 2u);
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE(ada.Report(address, static_cast<float>(ada.sent + 1)));
        ASSERT_TRUE(bob.Report(address, static_cast<float>(bob.sent + 1)));
        Platform::SleepMilliseconds(16);
    }
    server.Kill();
    EXPECT_FALSE(server.IsRunning());
    // Nothing went wrong before the kill: no stop line, no sanitizer report.
    EXPECT_EQ("", ReadWholeFile(folder.Path() + "/err"));

    const std::vector<std::string> files = FilesIn(recordings);
    ASSERT_EQ(1u, files.size());
    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenFile(files[0])) << reader.Problem();
    EXPECT_NE(DemoReader::End::Damaged, reader.GetEnd()) << reader.Problem();
    EXPECT_GE(reader.Chunks().size(), chunks);
    EXPECT_EQ(port, reader.Header().port);
    EXPECT_EQ("Zentrofa", reader.Header().title);
    const std::vector<DemoEvent> events = AllEvents(reader);
    ExpectTheMatch(events, ada, bob);
    // Whole seconds of both players' reports, each recorded once.
    std::size_t reports = 0;
    for (const DemoEvent& event : events)
    {
        reports += event.kind == DemoEvent::Kind::Report ? 1 : 0;
    }
    EXPECT_GE(reports, 60u);
    EXPECT_LE(reports, static_cast<std::size_t>(ada.sent + bob.sent));
}
} // namespace
