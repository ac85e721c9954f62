// Spectators against the real Server on real loopback sockets: a watcher is
// welcomed as one, apart from the players' places, keeps its place by
// repeating its greeting, is sent every report, and is shown (greeting and
// leave) only to clients that return tokens, never to a client built without
// them.
#include "HttpGet.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string kSpectatorConnected = "NetworkingComponentServer(): Spectator connected.";
const std::string kSpectatorsFull = "NetworkingComponentServer(): Spectator places are full.";
const std::string kTableFull = "NetworkingComponentServer(): Client table is full.";

// A spectator's greeting: its name, the section (with a camera when given),
// and its token once it has one.
Packet WatcherHello(std::uint64_t id, std::uint32_t number, std::uint64_t token = 0,
                    bool hasCamera = false, Vector2<float> camera = {})
{
    Packet packet = MakeSentPacket(id, MessageType::Hello, "Watcher", number);
    SpectatorSection section;
    section.hasCamera = hasCamera;
    section.camera = camera;
    EXPECT_TRUE(section.WriteTo(packet));
    if (token != 0)
    {
        return WithSessionToken(packet, token);
    }
    packet.StampChecksum();
    return packet;
}

Packet MovedTo(std::uint64_t id, std::uint32_t number, std::uint32_t entity, float x, float y = 0)
{
    return MakeSentPacket(id, MessageType::PlayerPosition, "Player position update", number, entity,
                          id, x, y);
}

bool IsAbout(const Packet& packet, MessageType type, std::uint64_t id)
{
    return packet.GetHeader().messageType == type && packet.GetBody().playerUUID == id;
}

// One end of the match: a player that returns its token (as our client
// does), a player built without tokens, or a spectator.
struct Peer
{
    explicit Peer(std::uint64_t peerID) : id(peerID) {}

    std::uint64_t id = 0;
    std::uint32_t entity = 0;
    std::uint64_t token = 0;
    std::uint32_t number = 1;
    UdpTestSocket socket;
};

class ServerSpectatorTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    // Greets and takes the Welcome; a player that returns tokens reports
    // once with it, which is how the server learns it does.
    void JoinAsPlayer(Peer& peer, bool returnsToken, float x = 0.0f, float y = 0.0f)
    {
        ASSERT_TRUE(peer.socket.SendPacket(
            MakeSentPacket(peer.id, MessageType::Hello, "hello", peer.number++), server.Address()));
        Packet welcome;
        ASSERT_TRUE(ReceiveMatching(peer.socket, welcome, IsWelcome));
        SpectatorSection ignored;
        EXPECT_EQ(SpectatorSection::ReadFrom(welcome, ignored), RecordReader::Result::Absent)
            << "a player's Welcome says nothing of spectators";
        peer.entity = welcome.GetBody().entityID;
        SessionToken section;
        ASSERT_EQ(SessionToken::ReadFrom(welcome, section), RecordReader::Result::Read);
        if (returnsToken)
        {
            peer.token = section.value;
        }
        ASSERT_NO_FATAL_FAILURE(Report(peer, x, y));
    }

    void Report(Peer& peer, float x, float y = 0.0f)
    {
        Packet report = MovedTo(peer.id, peer.number++, peer.entity, x, y);
        if (peer.token != 0)
        {
            report = WithSessionToken(report, peer.token);
        }
        ASSERT_TRUE(peer.socket.SendPacket(report, server.Address()));
    }

    // The first greeting, its Welcome (token and section), then the
    // keep-alive with the token, which proves the address.
    void JoinAsSpectator(Peer& peer, bool hasCamera = false, Vector2<float> camera = {})
    {
        ASSERT_TRUE(peer.socket.SendPacket(
            WatcherHello(peer.id, peer.number++, 0, hasCamera, camera), server.Address()));
        Packet welcome;
        ASSERT_TRUE(ReceiveMatching(peer.socket, welcome, IsWelcome));
        SpectatorSection section;
        ASSERT_EQ(SpectatorSection::ReadFrom(welcome, section), RecordReader::Result::Read)
            << "the Welcome acknowledges the spectator";
        EXPECT_FALSE(section.hasCamera);
        SessionToken token;
        ASSERT_EQ(SessionToken::ReadFrom(welcome, token), RecordReader::Result::Read);
        peer.entity = welcome.GetBody().entityID;
        peer.token = token.value;
        ASSERT_NO_FATAL_FAILURE(KeepAlive(peer, hasCamera, camera));
    }

    // The spectator's repeated greeting; the same Welcome answers it.
    void KeepAlive(Peer& peer, bool hasCamera = false, Vector2<float> camera = {})
    {
        ASSERT_TRUE(peer.socket.SendPacket(
            WatcherHello(peer.id, peer.number++, peer.token, hasCamera, camera), server.Address()));
        Packet welcome;
        ASSERT_TRUE(ReceiveMatching(peer.socket, welcome, IsWelcome));
        EXPECT_EQ(welcome.GetBody().entityID, peer.entity);
        SpectatorSection section;
        EXPECT_EQ(SpectatorSection::ReadFrom(welcome, section), RecordReader::Result::Read);
    }

    // Everything the socket receives for a while.
    static std::vector<Packet> Drain(Peer& peer, int milliseconds = 600)
    {
        std::vector<Packet> packets;
        for (Packet packet; peer.socket.ReceivePacket(packet, milliseconds);)
        {
            packets.push_back(packet);
        }
        return packets;
    }

    static int CountAbout(const std::vector<Packet>& packets, MessageType type, std::uint64_t id)
    {
        int count = 0;
        for (const Packet& packet : packets)
        {
            count += IsAbout(packet, type, id) ? 1 : 0;
        }
        return count;
    }

    RunningServer server;
};

// How a spectator goes.
enum class Leaving
{
    Disconnect,
    Silence,
};

struct LeavingCase
{
    const char* name;
    Leaving way;
    std::string line;
};

void PrintTo(const LeavingCase& leavingCase, std::ostream* stream)
{
    *stream << leavingCase.name;
}

class ServerSpectatorLeavingTest : public ServerSpectatorTest,
                                   public ::testing::WithParamInterface<LeavingCase>
{
};
} // namespace

// Two players fill a table of two; the spectator still comes in, sees both
// move, and its greeting reaches the player that returns tokens only.
TEST_F(ServerSpectatorTest, ASpectatorWatchesWithoutAPlayersPlaceAndOnlyTokenClientsSeeIt)
{
    ASSERT_TRUE(server.Start({"--max-clients", "2", "--ip-share", "2", "--max-spectators", "1"}));
    Peer ours(101);
    Peer parts(102);
    Peer watcher(103);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(ours, true, 10.0f));
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(parts, false, 20.0f));
    Drain(ours, 300);
    Drain(parts, 300);

    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher));
    ASSERT_TRUE(server.WaitForLine(kSpectatorConnected));

    // Proved, the spectator is shown who is there: both greetings and both
    // newest reports.
    const std::vector<Packet> roster = Drain(watcher);
    EXPECT_EQ(CountAbout(roster, MessageType::Hello, ours.id), 1);
    EXPECT_EQ(CountAbout(roster, MessageType::Hello, parts.id), 1);
    EXPECT_EQ(CountAbout(roster, MessageType::PlayerPosition, ours.id), 1);
    EXPECT_EQ(CountAbout(roster, MessageType::PlayerPosition, parts.id), 1);

    // The spectator's greeting, section and all, went to our player only.
    const std::vector<Packet> toOurs = Drain(ours);
    ASSERT_EQ(CountAbout(toOurs, MessageType::Hello, watcher.id), 1);
    for (const Packet& packet : toOurs)
    {
        if (IsAbout(packet, MessageType::Hello, watcher.id))
        {
            SpectatorSection section;
            EXPECT_EQ(SpectatorSection::ReadFrom(packet, section), RecordReader::Result::Read);
            EXPECT_EQ(packet.GetBody().MessageText(), "Watcher");
            EXPECT_FALSE(HoldsBytesOf(packet, watcher.token));
        }
    }
    EXPECT_EQ(CountAbout(Drain(parts), MessageType::Hello, watcher.id), 0);

    // Every report of both players reaches the spectator.
    for (int step = 1; step <= 5; ++step)
    {
        ASSERT_NO_FATAL_FAILURE(Report(ours, 100.0f + static_cast<float>(step)));
        ASSERT_NO_FATAL_FAILURE(Report(parts, 200.0f + static_cast<float>(step)));
    }
    const std::vector<Packet> seen = Drain(watcher);
    EXPECT_EQ(CountAbout(seen, MessageType::PlayerPosition, ours.id), 5);
    EXPECT_EQ(CountAbout(seen, MessageType::PlayerPosition, parts.id), 5);

    // A second spectator finds no place left, nor does a third player; the
    // spectator's own report is refused and relayed to nobody.
    Peer late(104);
    ASSERT_TRUE(late.socket.SendPacket(WatcherHello(late.id, 1), server.Address()));
    ASSERT_TRUE(server.WaitForLine(kSpectatorsFull));
    Peer third(105);
    ASSERT_TRUE(third.socket.SendPacket(MakeSentPacket(third.id, MessageType::Hello, "hello", 1),
                                        server.Address()));
    ASSERT_TRUE(server.WaitForLine(kTableFull));
    Packet nothing;
    EXPECT_FALSE(ReceiveMatching(late.socket, nothing, IsWelcome, 500));
    EXPECT_FALSE(ReceiveMatching(third.socket, nothing, IsWelcome, 500));
    ASSERT_TRUE(watcher.socket.SendPacket(
        WithSessionToken(MovedTo(watcher.id, watcher.number++, watcher.entity, 999.0f),
                         watcher.token),
        server.Address()));
    ASSERT_TRUE(server.WaitForLine(kRejectedText));
    for (const Packet& packet : Drain(ours))
    {
        EXPECT_FALSE(IsReportAt(packet, watcher.id, 999.0f));
    }
    EXPECT_EQ(CountOf(server.Out(), kConnectedLine), 2) << "players only";
}

// A player who greets after the spectator is shown it with the others only
// if it returns tokens.
TEST_F(ServerSpectatorTest, ANewcomerIsShownTheSpectatorOnlyIfItReturnsTokens)
{
    ASSERT_TRUE(server.Start());
    Peer watcher(201);
    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher));
    Peer ours(202);
    Peer parts(203);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(ours, true, 5.0f));
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(parts, false, 6.0f));

    const std::vector<Packet> toOurs = Drain(ours);
    EXPECT_EQ(CountAbout(toOurs, MessageType::Hello, watcher.id), 1);
    EXPECT_EQ(CountAbout(toOurs, MessageType::Hello, parts.id), 1);
    for (const Packet& packet : toOurs)
    {
        SpectatorSection section;
        const RecordReader::Result read = SpectatorSection::ReadFrom(packet, section);
        EXPECT_EQ(read, IsAbout(packet, MessageType::Hello, watcher.id)
                            ? RecordReader::Result::Read
                            : RecordReader::Result::Absent);
    }
    const std::vector<Packet> toParts = Drain(parts);
    EXPECT_EQ(CountAbout(toParts, MessageType::Hello, ours.id), 1);
    EXPECT_EQ(CountAbout(toParts, MessageType::Hello, watcher.id), 0);
    const std::vector<Packet> toWatcher = Drain(watcher);
    EXPECT_EQ(CountAbout(toWatcher, MessageType::Hello, ours.id), 1);
    EXPECT_EQ(CountAbout(toWatcher, MessageType::Hello, parts.id), 1);
}

// Repeated greetings keep a spectator past the timeout; each one is
// answered, and none adds a console line.
TEST_F(ServerSpectatorTest, RepeatedGreetingsKeepASpectator)
{
    ASSERT_TRUE(server.Start({"--timeout", "1"}));
    Peer watcher(301);
    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end)
    {
        ASSERT_NO_FATAL_FAILURE(KeepAlive(watcher));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // A player greets: the spectator is still there to be sent its greeting.
    Peer player(302);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(player, false));
    EXPECT_EQ(CountAbout(Drain(watcher), MessageType::Hello, player.id), 1);
    EXPECT_EQ(CountOf(server.Out(), "Spectator timed out."), 0);
    EXPECT_EQ(CountOf(server.Out(), kSpectatorConnected), 1);
    EXPECT_EQ(CountOf(server.Out(), "already connected"), 0);
}

TEST_P(ServerSpectatorLeavingTest, OnlyClientsThatReturnTokensHearASpectatorLeave)
{
    ASSERT_TRUE(server.Start({"--timeout", "1"}));
    Peer ours(401);
    Peer parts(402);
    Peer watcher(403);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(ours, true));
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(parts, false));
    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher));
    if (GetParam().way == Leaving::Disconnect)
    {
        ASSERT_TRUE(watcher.socket.SendPacket(
            WithSessionToken(
                MakeSentPacket(watcher.id, MessageType::Disconnect, "disconnect", watcher.number++),
                watcher.token),
            server.Address()));
    }
    // The players keep talking meanwhile, so that only the spectator falls
    // silent.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    int ticks = 0;
    while (std::chrono::steady_clock::now() < end && CountOf(server.Out(), GetParam().line) == 0)
    {
        ASSERT_NO_FATAL_FAILURE(Report(ours, static_cast<float>(++ticks)));
        ASSERT_NO_FATAL_FAILURE(Report(parts, static_cast<float>(ticks)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(server.WaitForLine(GetParam().line));

    Packet notice;
    ASSERT_TRUE(ReceiveMatching(ours.socket, notice,
                                [&](const Packet& packet)
                                { return IsAbout(packet, MessageType::Disconnect, watcher.id); }));
    EXPECT_EQ(notice.GetBody().entityID, watcher.entity);
    EXPECT_EQ(CountAbout(Drain(parts), MessageType::Disconnect, watcher.id), 0);
    EXPECT_EQ(CountOf(server.Out(), "Client timed out."), 0) << "the players kept talking";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ServerSpectatorLeavingTest,
    ::testing::Values(LeavingCase{"Disconnect", Leaving::Disconnect,
                                  "NetworkingComponentServer(): Spectator disconnected."},
                      LeavingCase{"Silence", Leaving::Silence,
                                  "NetworkingComponentServer(): Spectator timed out."}),
    [](const ::testing::TestParamInfo<LeavingCase>& info) { return std::string(info.param.name); });

// By nearness a spectator stands where its camera looks: the reports of a
// player near it come at once, those of one far away once a second, until
// the camera moves to it.
TEST_F(ServerSpectatorTest, ByNearnessASpectatorStandsWhereItsCameraLooks)
{
    ASSERT_TRUE(server.Start({"--arena", "4000x3000", "--nearby", "300"}));
    Peer near(501);
    Peer far(502);
    Peer watcher(503);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(near, true, 500.0f, 500.0f));
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(far, false, 3500.0f, 2500.0f));
    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher, true, Vector2<float>(520.0f, 500.0f)));
    Drain(watcher, 300);

    // 20 reports each over 2 s: the near ones all, the far ones at most one
    // a second (and a turn at each end).
    const auto sendBoth = [&](float offset)
    {
        for (int step = 0; step < 20; ++step)
        {
            Report(near, 500.0f + offset + static_cast<float>(step), 500.0f);
            Report(far, 3500.0f + offset + static_cast<float>(step), 2500.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    sendBoth(0.0f);
    std::vector<Packet> seen = Drain(watcher);
    EXPECT_EQ(CountAbout(seen, MessageType::PlayerPosition, near.id), 20);
    EXPECT_LE(CountAbout(seen, MessageType::PlayerPosition, far.id), 4);
    EXPECT_GE(CountAbout(seen, MessageType::PlayerPosition, far.id), 1) << "the far turn";

    ASSERT_NO_FATAL_FAILURE(KeepAlive(watcher, true, Vector2<float>(3500.0f, 2500.0f)));
    Drain(watcher, 300);
    sendBoth(100.0f);
    seen = Drain(watcher);
    EXPECT_EQ(CountAbout(seen, MessageType::PlayerPosition, far.id), 20);
    EXPECT_LE(CountAbout(seen, MessageType::PlayerPosition, near.id), 4);
}

// With --metrics, spectators are counted apart from the players, and a
// spectator who leaves is counted no more.
TEST_F(ServerSpectatorTest, TheMetricsCountSpectatorsApartFromPlayers)
{
    const std::uint16_t metricsPort = FreeTcpPort();
    ASSERT_NE(metricsPort, 0);
    ASSERT_TRUE(server.Start({"--metrics", "127.0.0.1:" + std::to_string(metricsPort)}))
        << server.Err();
    Peer player(501);
    Peer watcher(502);
    ASSERT_NO_FATAL_FAILURE(JoinAsPlayer(player, true));
    ASSERT_NO_FATAL_FAILURE(JoinAsSpectator(watcher));

    // Until the scrape shows the spectators and players given.
    const auto shows = [&](double spectators, double players)
    {
        std::string text;
        const bool shown = WaitUntil(
            [&]
            {
                text = HttpGet(metricsPort, "/metrics").body;
                return SampleOf(text, "zentrofa_spectators") == spectators &&
                       SampleOf(text, "zentrofa_players") == players;
            },
            RunningServer::kTimeout);
        EXPECT_TRUE(shown) << text;
        return shown;
    };
    ASSERT_TRUE(shows(1, 1));

    ASSERT_TRUE(watcher.socket.SendPacket(
        WithSessionToken(
            MakeSentPacket(watcher.id, MessageType::Disconnect, "disconnect", watcher.number++),
            watcher.token),
        server.Address()));
    ASSERT_TRUE(server.WaitForLine("NetworkingComponentServer(): Spectator disconnected."));
    EXPECT_TRUE(shows(0, 1));
}
