// The session token against the real Server: a client that returns the token
// of its Welcome cannot be moved or thrown out by datagrams that lack it, even
// from its own IP, and can move itself to a new address; a client that knows
// nothing of tokens is checked by its IP as before. No copy the server sends
// on carries a token.
#include "Net/SessionToken.h"
#include "Relay/ClientTable.h"
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kMoved = "NetworkingComponentServer(): Client moved.";
const std::string kDisconnected = "NetworkingComponentServer(): Client disconnected.";

Packet Report(std::uint64_t id, std::uint32_t number, std::uint32_t entity, float x)
{
    return MakeSentPacket(id, MessageType::PlayerPosition, "Player position update", number, entity,
                          id, x);
}

class ServerSessionTokenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    // Greets from the socket; the Welcome's entity and token.
    void Welcome(UdpTestSocket& socket, std::uint64_t id, std::uint32_t& entity,
                 std::uint64_t& token)
    {
        ASSERT_TRUE(socket.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1),
                                      server.Address()));
        Packet welcome;
        ASSERT_TRUE(
            ReceiveMatching(socket, welcome,
                            [](const Packet& packet)
                            { return packet.GetHeader().messageType == MessageType::Welcome; }));
        entity = welcome.GetBody().entityID;
        SessionToken section;
        ASSERT_EQ(SessionToken::ReadFrom(welcome, section), RecordReader::Result::Read);
        ASSERT_NE(section.value, 0u);
        EXPECT_EQ(welcome.GetBody().MessageText(), "welcome");
        token = section.value;
    }

    // Until the observer sees the player's report at x; every copy it took
    // on the way is checked for the token.
    void ExpectRelayed(UdpTestSocket& observer, std::uint64_t id, float x, std::uint64_t token)
    {
        const std::vector<Packet> seen = ReceiveThrough(observer, [&](const Packet& packet)
                                                        { return IsReportAt(packet, id, x); });
        ASSERT_FALSE(seen.empty()) << "no report of " << id << " at " << x;
        for (const Packet& packet : seen)
        {
            EXPECT_FALSE(HoldsBytesOf(packet, token)) << "a relayed copy carries the token";
            EXPECT_TRUE(HasValidChecksum(packet));
        }
    }

    // Nothing about the player reaches the observer for a while: no report
    // at x, no leave notice.
    void ExpectNothingAbout(UdpTestSocket& observer, std::uint64_t id, float x)
    {
        for (Packet packet; observer.ReceivePacket(packet, 500);)
        {
            EXPECT_FALSE(IsReportAt(packet, id, x)) << "a refused report was relayed";
            EXPECT_FALSE(packet.GetHeader().messageType == MessageType::Disconnect &&
                         packet.GetBody().playerUUID == id)
                << "the others were told the player left";
        }
    }

    RunningServer server;
};
} // namespace

TEST_F(ServerSessionTokenTest, DatagramsWithoutTheTokenOfAClientThatReturnsItAreRefused)
{
    UdpTestSocket player;
    UdpTestSocket observer;
    std::uint32_t entity = 0;
    std::uint64_t token = 0;
    ASSERT_NO_FATAL_FAILURE(Welcome(player, 1, entity, token));
    ASSERT_NE(server.Greet(observer, 2), 0u);
    ASSERT_TRUE(player.SendPacket(WithSessionToken(Report(1, 2, entity, 10.0f), token, true),
                                  server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 1, 10.0f, token));

    // From the player's own IP, another port: once without a token, once
    // with a wrong one, then a Disconnect of each kind.
    UdpTestSocket forger;
    ASSERT_TRUE(forger.SendPacket(Report(1, 3, entity, 66.0f), server.Address()));
    ASSERT_TRUE(forger.SendPacket(WithSessionToken(Report(1, 4, entity, 66.0f), token + 1, true),
                                  server.Address()));
    ASSERT_TRUE(forger.SendPacket(MakeSentPacket(1, MessageType::Disconnect, "disconnect", 5),
                                  server.Address()));
    ASSERT_TRUE(forger.SendPacket(
        WithSessionToken(MakeSentPacket(1, MessageType::Disconnect, "disconnect", 6), token ^ 0xff,
                         true),
        server.Address()));
    ASSERT_TRUE(server.WaitForLine(kRejectedText, 4));
    ExpectNothingAbout(observer, 1, 66.0f);
    EXPECT_EQ(CountOf(server.Out(), kDisconnected), 0);

    // The player plays on, and its own Disconnect still counts.
    ASSERT_TRUE(player.SendPacket(WithSessionToken(Report(1, 7, entity, 20.0f), token, true),
                                  server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 1, 20.0f, token));
    ASSERT_TRUE(player.SendPacket(
        WithSessionToken(MakeSentPacket(1, MessageType::Disconnect, "disconnect", 8), token, true),
        server.Address()));
    ASSERT_TRUE(server.WaitForLine(kDisconnected));
    EXPECT_EQ(CountOf(server.Out(), kRejectedText), 4);
}

TEST_F(ServerSessionTokenTest, AClientThatNeverReturnedItIsCheckedByItsIPAsBefore)
{
    UdpTestSocket player;
    UdpTestSocket observer;
    const std::uint32_t entity = server.Greet(player, 1);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(server.Greet(observer, 2), 0u);
    // Any socket of its IP may report for it and say goodbye.
    UdpTestSocket sameIP;
    ASSERT_TRUE(sameIP.SendPacket(Report(1, 2, entity, 30.0f), server.Address()));
    Packet relayed;
    ASSERT_TRUE(ReceiveMatching(observer, relayed,
                                [](const Packet& packet) { return IsReportAt(packet, 1, 30.0f); }));
    ASSERT_TRUE(sameIP.SendPacket(MakeSentPacket(1, MessageType::Disconnect, "disconnect", 3),
                                  server.Address()));
    ASSERT_TRUE(server.WaitForLine(kDisconnected));
    EXPECT_EQ(CountOf(server.Out(), kRejectedText), 0);
    EXPECT_EQ(CountOf(server.Out(), kMoved), 0);
}

TEST_F(ServerSessionTokenTest, TheLongLivedSocketMovesThePlayerTemporaryOnesDoNot)
{
    UdpTestSocket player;
    UdpTestSocket observer;
    std::uint32_t entity = 0;
    std::uint64_t token = 0;
    ASSERT_NO_FATAL_FAILURE(Welcome(player, 1, entity, token));
    const std::uint32_t observerEntity = server.Greet(observer, 2);
    ASSERT_NE(observerEntity, 0u);
    ASSERT_TRUE(player.SendPacket(WithSessionToken(Report(1, 2, entity, 10.0f), token, true),
                                  server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 1, 10.0f, token));

    // A report from a temporary socket is taken, and moves nothing.
    UdpTestSocket temporary;
    ASSERT_TRUE(temporary.SendPacket(WithSessionToken(Report(1, 3, entity, 15.0f), token, false),
                                     server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 1, 15.0f, token));

    // The long-lived socket now has a new port: the player goes with it.
    UdpTestSocket moved;
    for (std::uint32_t number = 4; number < 7; ++number)
    {
        ASSERT_TRUE(moved.SendPacket(
            WithSessionToken(Report(1, number, entity, static_cast<float>(number) * 10.0f), token,
                             true),
            server.Address()));
        ASSERT_NO_FATAL_FAILURE(
            ExpectRelayed(observer, 1, static_cast<float>(number) * 10.0f, token));
    }
    ASSERT_TRUE(server.WaitForLine(kMoved));
    // Relays reach the new address, and the old one hears no more.
    ASSERT_TRUE(server.Report(observer, 2, 2, observerEntity, 77.0f));
    Packet packet;
    EXPECT_TRUE(ReceiveMatching(
        moved, packet, [](const Packet& candidate) { return IsReportAt(candidate, 2, 77.0f); }));
    for (; player.ReceivePacket(packet, 300);)
    {
        EXPECT_FALSE(IsReportAt(packet, 2, 77.0f)) << "relayed to the address the player left";
    }
    EXPECT_EQ(CountOf(server.Out(), kMoved + "\n"), 1);
    EXPECT_EQ(CountOf(server.Out(), kRejectedText), 0);
    EXPECT_EQ(server.Log().find(std::to_string(token)), std::string::npos);
}

// The system says a player's port is closed (its socket is gone, as when a
// NAT drops the mapping or the process dies). One that returned its token is
// kept for a grace in which nothing is sent there: speaking from a new port
// with the token, it is followed; silent, it is removed when the grace is
// over. One that never returned a token is removed at once, as before.
TEST_F(ServerSessionTokenTest, AClosedPortGivesATokenPlayerAGraceAndRemovesTheOthersAtOnce)
{
    const std::string kUnreachable = "NetworkingComponentServer(): Client unreachable.\n";
    UdpTestSocket observer;
    ASSERT_NE(server.Greet(observer, 9), 0u);
    // 1 roams and comes back, 2 dies, 3 knows nothing of tokens and dies.
    auto roamer = std::make_unique<UdpTestSocket>();
    auto dying = std::make_unique<UdpTestSocket>();
    auto plain = std::make_unique<UdpTestSocket>();
    std::uint32_t roamerEntity = 0;
    std::uint32_t dyingEntity = 0;
    std::uint64_t roamerToken = 0;
    std::uint64_t dyingToken = 0;
    ASSERT_NO_FATAL_FAILURE(Welcome(*roamer, 1, roamerEntity, roamerToken));
    ASSERT_NO_FATAL_FAILURE(Welcome(*dying, 2, dyingEntity, dyingToken));
    ASSERT_NE(server.Greet(*plain, 3), 0u);
    ASSERT_TRUE(roamer->SendPacket(
        WithSessionToken(Report(1, 2, roamerEntity, 1.0f), roamerToken, true), server.Address()));
    ASSERT_TRUE(dying->SendPacket(
        WithSessionToken(Report(2, 2, dyingEntity, 2.0f), dyingToken, true), server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 2, 2.0f, dyingToken));

    roamer.reset();
    dying.reset();
    plain.reset();
    // The observer's next report meets the three closed ports.
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t number = 2;
    ASSERT_TRUE(server.Report(observer, 9, number, 0, 0.0f));
    ASSERT_TRUE(server.WaitForLine(kUnreachable.substr(0, kUnreachable.size() - 1)));
    std::vector<std::uint64_t> leftFirst;
    for (Packet packet; observer.ReceivePacket(packet, 300);)
    {
        if (packet.GetHeader().messageType == MessageType::Disconnect)
        {
            leftFirst.push_back(packet.GetBody().playerUUID);
        }
    }
    EXPECT_EQ(leftFirst, std::vector<std::uint64_t>{3}) << "the first to leave";
    EXPECT_EQ(CountOf(server.Out(), kUnreachable), 1);

    // Within the grace, 1 speaks from a new port with its token.
    UdpTestSocket moved;
    ASSERT_TRUE(moved.SendPacket(
        WithSessionToken(Report(1, 3, roamerEntity, 3.0f), roamerToken, true), server.Address()));
    ASSERT_NO_FATAL_FAILURE(ExpectRelayed(observer, 1, 3.0f, roamerToken));
    ASSERT_TRUE(server.WaitForLine(kMoved));
    // Relays reach it there again.
    ASSERT_TRUE(server.Report(observer, 9, ++number, 0, 4.0f));
    Packet relayed;
    EXPECT_TRUE(ReceiveMatching(moved, relayed,
                                [](const Packet& packet) { return IsReportAt(packet, 9, 4.0f); }));

    // 2 stays silent: it goes when its grace is over, and the others hear it.
    std::vector<std::uint64_t> leftLater;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (Packet packet; observer.ReceivePacket(packet, 100);)
            {
                if (packet.GetHeader().messageType == MessageType::Disconnect)
                {
                    leftLater.push_back(packet.GetBody().playerUUID);
                }
            }
            return !leftLater.empty();
        },
        RunningServer::kTimeout));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(leftLater, std::vector<std::uint64_t>{2});
    EXPECT_EQ(CountOf(server.Out(), kUnreachable), 2);
    EXPECT_GE(waited.count(), ClientTable::kUnreachableGraceMilliseconds)
        << "the silent player went before its grace was over";
    std::cout << "[ figures  ] the silent player left " << waited.count()
              << " ms after its port closed" << std::endl;
    EXPECT_EQ(CountOf(server.Out(), kMoved + "\n"), 1);
}
