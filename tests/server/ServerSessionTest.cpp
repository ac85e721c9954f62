// Joining the real Server: the bound port, repeated greetings, the roster,
// the order of reports and the bounded table.
#include "Net/ArenaSize.h"
#include "Net/SessionToken.h"
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kSentLine = "NetworkingComponent(): Message of size 1056 bytes sent.\n";
const std::string kAlready = "NetworkingComponentServer(): Client already connected.";
const std::string kFull = "NetworkingComponentServer(): Client table is full.";

bool IsType(const Packet& packet, MessageType type)
{
    return packet.GetHeader().messageType == type;
}

class ServerSessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Start(arguments)); }
    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    // Whether a datagram already waits; only meaningful once a later answer
    // of the server has arrived, since it handles datagrams in order.
    static bool HasPending(UdpTestSocket& socket) { return !socket.Receive(1).empty(); }

    // A packet arrives before the server prints that it was sent: counts
    // are read once the line is there.
    int SentOnceAtLeast(int count)
    {
        WaitUntil([&] { return CountOf(server.Out(), kSentLine) >= count; },
                  RunningServer::kTimeout);
        return CountOf(server.Out(), kSentLine);
    }

    std::vector<std::string> arguments;
    RunningServer server;
};

class ServerArenaTest : public ServerSessionTest
{
protected:
    ServerArenaTest() { arguments = {"--arena", "2000x1500"}; }
};

class ServerTableTest : public ServerSessionTest
{
protected:
    // Every client here greets from 127.0.0.1: the share of the table one IP
    // may hold would otherwise be half of it, and this is about the table.
    ServerTableTest() { arguments = {"--max-clients", "2", "--ip-share", "2"}; }
};
} // namespace

TEST_F(ServerSessionTest, EverythingComesFromTheBoundPort)
{
    UdpTestSocket first;
    UdpTestSocket second;
    const std::uint32_t entity = server.Greet(first, 1);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(server.Greet(second, 2), 0u);
    ASSERT_TRUE(server.Report(first, 1, 2, entity, 3.0f));
    // Seen by each socket: relayed greetings, reports and the roster leave
    // from the port the clients greeted, as the Welcomes did.
    const std::pair<UdpTestSocket*, int> sockets[] = {{&first, 3}, {&second, 1}};
    for (const auto& [socket, expected] : sockets)
    {
        Packet packet;
        Platform::SocketAddress from{};
        int seen = 0;
        while (socket->ReceivePacket(packet, 500, &from))
        {
            EXPECT_EQ(from.address, server.Address().address);
            EXPECT_EQ(from.port, server.Address().port);
            EXPECT_TRUE(HasValidChecksum(packet));
            ++seen;
        }
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(CountOf(server.Out(), "NetworkingComponent(): Socket initialized successfully\n"), 1);
}

TEST_F(ServerSessionTest, ARepeatedHelloFromTheSameAddressGetsTheSameWelcomeOnly)
{
    UdpTestSocket other;
    UdpTestSocket client;
    ASSERT_NE(server.Greet(other, 5), 0u);
    const std::uint32_t entity = server.Greet(client, 9);
    ASSERT_NE(entity, 0u);
    Packet relayed;
    ASSERT_TRUE(other.ReceivePacket(relayed, RunningServer::kTimeout));
    ASSERT_EQ(relayed.GetBody().playerUUID, 9u);
    ASSERT_EQ(SentOnceAtLeast(5), 5);

    for (std::uint32_t number = 2; number <= 3; ++number)
    {
        ASSERT_TRUE(client.SendPacket(MakeSentPacket(9, MessageType::Hello, "hello", number),
                                      server.Address()));
        Packet welcome;
        Platform::SocketAddress from{};
        ASSERT_TRUE(client.ReceivePacket(welcome, RunningServer::kTimeout, &from));
        EXPECT_TRUE(IsType(welcome, MessageType::Welcome));
        EXPECT_EQ(welcome.GetBody().entityID, entity);
        EXPECT_EQ(welcome.GetBody().MessageText(), "welcome");
        EXPECT_EQ(welcome.GetHeader().clientID, 0u);
        EXPECT_EQ(welcome.GetBody().playerUUID, 0u);
        EXPECT_TRUE(HasValidChecksum(welcome));
        ArenaSize arena;
        EXPECT_EQ(ArenaSize::ReadFrom(welcome, arena), RecordReader::Result::Absent);
    }
    ASSERT_TRUE(server.WaitForLine(kAlready, 2));
    EXPECT_EQ(CountOf(server.Log(), kAlready + " \n"), 2);
    EXPECT_EQ(SentOnceAtLeast(7), 7);

    // Nothing reached the other client: its next packet is 9's report.
    ASSERT_TRUE(server.Report(client, 9, 4, entity, 1.0f));
    Packet packet;
    ASSERT_TRUE(other.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsReportAt(packet, 9, 1.0f));
}

// The first Welcome and a repeated one both carry the arena beside the
// token, after the text an older client reads.
TEST_F(ServerArenaTest, EveryWelcomeAnnouncesTheArena)
{
    UdpTestSocket client;
    for (std::uint32_t number = 1; number <= 2; ++number)
    {
        ASSERT_TRUE(client.SendPacket(MakeSentPacket(9, MessageType::Hello, "hello", number),
                                      server.Address()));
        Packet welcome;
        ASSERT_TRUE(ReceiveMatching(client, welcome, &IsWelcome));
        EXPECT_EQ(welcome.GetBody().MessageText(), "welcome");
        ArenaSize arena;
        ASSERT_EQ(ArenaSize::ReadFrom(welcome, arena), RecordReader::Result::Read) << number;
        EXPECT_EQ(arena.width, 2000u);
        EXPECT_EQ(arena.height, 1500u);
        SessionToken token;
        EXPECT_EQ(SessionToken::ReadFrom(welcome, token), RecordReader::Result::Read);
        EXPECT_NE(token.value, 0u);
    }
    // Relays of reports are the clients' own records, untouched.
    const std::uint32_t entity = server.Greet(client, 9, 3);
    ASSERT_NE(entity, 0u);
    ASSERT_TRUE(server.Report(client, 9, 4, entity, 5.0f));
    Packet relayed;
    ASSERT_TRUE(ReceiveMatching(client, relayed,
                                [](const Packet& packet) { return IsReportAt(packet, 9, 5.0f); }));
    ArenaSize arena;
    EXPECT_EQ(ArenaSize::ReadFrom(relayed, arena), RecordReader::Result::Absent);
}

TEST_F(ServerSessionTest, AHelloFromAnotherAddressGetsNothing)
{
    UdpTestSocket client;
    UdpTestSocket samePortElsewhere("127.0.0.2");
    UdpTestSocket otherPort;
    const std::uint32_t entity = server.Greet(client, 9);
    ASSERT_NE(entity, 0u);
    const int sentBefore = SentOnceAtLeast(2);
    for (UdpTestSocket* socket : {&samePortElsewhere, &otherPort})
    {
        ASSERT_TRUE(socket->SendPacket(MakeSentPacket(9, MessageType::Hello, "hello", 2),
                                       server.Address()));
    }
    ASSERT_TRUE(server.WaitForLine(kAlready, 2));
    EXPECT_EQ(CountOf(server.Out(), kSentLine), sentBefore);

    // Relays still go to the greeting's address only.
    ASSERT_TRUE(server.Report(otherPort, 9, 3, entity, 4.0f));
    Packet packet;
    ASSERT_TRUE(client.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsReportAt(packet, 9, 4.0f));
    EXPECT_FALSE(HasPending(otherPort));
    EXPECT_FALSE(HasPending(samePortElsewhere));
}

// A newcomer that proves its address is shown who is already there, with
// their greeting and their last report; again after a repeated greeting.
TEST_F(ServerSessionTest, AProvingReportBringsTheRoster)
{
    UdpTestSocket early;
    UdpTestSocket quiet;
    UdpTestSocket newcomer;
    const std::uint32_t earlyEntity = server.Greet(early, 300);
    ASSERT_TRUE(server.Report(early, 300, 2, earlyEntity, 12.5f, -3.0f));
    const std::uint32_t quietEntity = server.Greet(quiet, 100);
    const std::uint32_t entity = server.Greet(newcomer, 200);
    ASSERT_NE(earlyEntity, 0u);
    ASSERT_NE(quietEntity, 0u);
    ASSERT_NE(entity, 0u);

    for (std::uint32_t number = 2; number <= 4; number += 2)
    {
        ASSERT_TRUE(server.Report(newcomer, 200, number, entity, 1.0f));
        std::vector<Packet> packets;
        for (int index = 0; index < 4; ++index)
        {
            Packet packet;
            ASSERT_TRUE(newcomer.ReceivePacket(packet, RunningServer::kTimeout)) << index;
            packets.push_back(packet);
        }
        // Its own relayed report, then the others in ascending id order.
        EXPECT_TRUE(IsReportAt(packets[0], 200, 1.0f));
        EXPECT_TRUE(IsType(packets[1], MessageType::Hello));
        EXPECT_EQ(packets[1].GetHeader().clientID, 100u);
        EXPECT_EQ(packets[1].GetBody().playerUUID, 100u);
        EXPECT_EQ(packets[1].GetBody().entityID, quietEntity);
        EXPECT_EQ(packets[1].GetBody().MessageText(), "hello");
        EXPECT_TRUE(IsType(packets[2], MessageType::Hello));
        EXPECT_EQ(packets[2].GetHeader().clientID, 300u);
        EXPECT_EQ(packets[2].GetBody().playerUUID, 300u);
        EXPECT_EQ(packets[2].GetBody().entityID, earlyEntity);
        EXPECT_TRUE(IsReportAt(packets[3], 300, 12.5f));
        EXPECT_EQ(packets[3].GetHeader().clientID, 300u);
        EXPECT_EQ(packets[3].GetBody().position.y, -3.0f);
        EXPECT_EQ(packets[3].GetBody().entityID, earlyEntity);
        for (const Packet& packet : packets)
        {
            EXPECT_TRUE(HasValidChecksum(packet));
        }
        if (number == 2)
        {
            ASSERT_EQ(server.Greet(newcomer, 200, 3), entity);
        }
    }

    // A later report is only relayed.
    ASSERT_TRUE(server.Report(newcomer, 200, 5, entity, 2.0f));
    Packet packet;
    ASSERT_TRUE(newcomer.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsReportAt(packet, 200, 2.0f));
    ASSERT_TRUE(server.Report(early, 300, 3, earlyEntity, 7.0f));
    ASSERT_TRUE(newcomer.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsReportAt(packet, 300, 7.0f));
}

// Reports that do not come from the greeting's port with the welcomed entity
// are relayed, but the greeting's address is not shown anybody.
TEST_F(ServerSessionTest, NoRosterWithoutProof)
{
    UdpTestSocket early;
    UdpTestSocket greeted;
    UdpTestSocket elsewhere;
    const std::uint32_t earlyEntity = server.Greet(early, 1);
    const std::uint32_t entity = server.Greet(greeted, 2);
    ASSERT_NE(earlyEntity, 0u);
    ASSERT_NE(entity, 0u);

    ASSERT_TRUE(server.Report(elsewhere, 2, 2, entity, 1.0f));
    ASSERT_TRUE(server.Report(greeted, 2, 3, entity + 1, 2.0f));
    for (const float x : {1.0f, 2.0f})
    {
        Packet packet;
        ASSERT_TRUE(greeted.ReceivePacket(packet, RunningServer::kTimeout));
        EXPECT_TRUE(IsReportAt(packet, 2, x));
    }
    // The proof itself, so the test would see a roster had one been sent.
    ASSERT_TRUE(server.Report(greeted, 2, 4, entity, 3.0f));
    Packet packet;
    ASSERT_TRUE(greeted.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsReportAt(packet, 2, 3.0f));
    ASSERT_TRUE(greeted.ReceivePacket(packet, RunningServer::kTimeout));
    EXPECT_TRUE(IsType(packet, MessageType::Hello));
    EXPECT_EQ(packet.GetBody().playerUUID, 1u);
    EXPECT_FALSE(HasPending(elsewhere));
}

namespace
{
struct OrderCase
{
    const char* name;
    std::vector<std::uint32_t> numbers;
    // Indexes into numbers of the reports that must be relayed, in order.
    std::vector<int> relayed;
};

class ServerOrderTest : public ServerSessionTest, public ::testing::WithParamInterface<OrderCase>
{
};
} // namespace

TEST_P(ServerOrderTest, DropsReportsThatAreNotNewer)
{
    UdpTestSocket client;
    UdpTestSocket watcher;
    const std::uint32_t entity = server.Greet(client, 40);
    ASSERT_NE(server.Greet(watcher, 41), 0u);
    ASSERT_NE(entity, 0u);
    const std::vector<std::uint32_t>& numbers = GetParam().numbers;
    for (std::size_t index = 0; index < numbers.size(); ++index)
    {
        ASSERT_TRUE(server.Report(client, 40, numbers[index], entity, static_cast<float>(index)));
    }
    // A last report, newer than all, marks the end.
    ASSERT_TRUE(
        server.Report(client, 40, numbers[GetParam().relayed.back()] + 1000, entity, -1.0f));
    const std::vector<Packet> packets =
        ReceiveThrough(watcher, [](const Packet& packet) { return IsReportAt(packet, 40, -1.0f); });
    ASSERT_FALSE(packets.empty());
    std::vector<int> relayed;
    for (const Packet& packet : packets)
    {
        if (IsType(packet, MessageType::PlayerPosition) && packet.GetBody().position.x >= 0.0f)
        {
            relayed.push_back(static_cast<int>(packet.GetBody().position.x));
        }
    }
    EXPECT_EQ(relayed, GetParam().relayed);
    // A dropped report leaves only its size line and dump: the sends are the
    // two greetings' (3 and 2), the roster 40 got (41's greeting), and two
    // per report relayed, the last one included.
    const int expectedSent = 5 + 1 + 2 * (static_cast<int>(GetParam().relayed.size()) + 1);
    EXPECT_TRUE(WaitUntil([&] { return CountOf(server.Out(), kSentLine) >= expectedSent; },
                          RunningServer::kTimeout));
    EXPECT_EQ(CountOf(server.Out(), kSentLine), expectedSent);
    EXPECT_EQ(server.Out().find("[REJECTED]"), std::string::npos);
    EXPECT_EQ(CountOf(server.Log(), "MessageType: 5\n"), static_cast<int>(numbers.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOrderTest,
    ::testing::Values(OrderCase{"InOrder", {2, 3, 4}, {0, 1, 2}},
                      OrderCase{"Duplicated", {2, 2, 3, 3}, {0, 2}},
                      OrderCase{"Reordered", {5, 3, 4, 6}, {0, 3}},
                      OrderCase{"AcrossTheWrapAround",
                                {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 1},
                                {0, 1, 2, 4}},
                      OrderCase{"HalfTheSpaceBackIsOlder", {0x80000005u, 5, 0x80000006u}, {0, 2}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ServerTableTest, AGreetingBeyondTheTableIsTurnedAway)
{
    UdpTestSocket first;
    UdpTestSocket second;
    UdpTestSocket third;
    const std::uint32_t firstEntity = server.Greet(first, 1);
    ASSERT_NE(firstEntity, 0u);
    ASSERT_NE(server.Greet(second, 2), 0u);
    ASSERT_EQ(SentOnceAtLeast(5), 5);

    ASSERT_TRUE(
        third.SendPacket(MakeSentPacket(3, MessageType::Hello, "hello", 1), server.Address()));
    ASSERT_TRUE(server.WaitForLine(kFull));
    EXPECT_EQ(SentOnceAtLeast(5), 5);
    EXPECT_EQ(CountOf(server.Out(), "NetworkingComponentServer(): Client connected.\n"), 2);

    // Turned away means unknown: its report is rejected, and nobody hears it.
    ASSERT_TRUE(server.Report(third, 3, 2, 0, 1.0f));
    ASSERT_TRUE(server.Report(first, 1, 2, firstEntity, 2.0f));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(second, packet,
                                [](const Packet& candidate)
                                { return IsType(candidate, MessageType::PlayerPosition); }));
    EXPECT_TRUE(IsReportAt(packet, 1, 2.0f));
    EXPECT_FALSE(HasPending(third));
    // The log line follows the console line; the relay above came after both.
    EXPECT_EQ(CountOf(server.Log(), kFull + " \n"), 1);

    // Once a place is free, it is welcome.
    ASSERT_TRUE(
        second.SendPacket(MakeSentPacket(2, MessageType::Disconnect, "bye", 3), server.Address()));
    EXPECT_NE(server.Greet(third, 3, 3), 0u);
}
