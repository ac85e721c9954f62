// The client table's rules with a clock the test drives, and the serial
// order of message numbers.
#include "Relay/ClientTable.h"
#include "Net/MessageOrder.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
struct NewerCase
{
    std::uint32_t a;
    std::uint32_t b;
    bool newer;
};

class MessageOrderTest : public ::testing::TestWithParam<NewerCase>
{
};

ServerSettings Settings(std::size_t maxClients = 4)
{
    ServerSettings settings;
    settings.maxClients = maxClients;
    settings.timeoutMilliseconds = 1000;
    settings.forgetAfterMilliseconds = 5000;
    return settings;
}

Packet ReportOf(std::uint64_t id, std::uint32_t number, std::uint32_t entityID)
{
    return MakeSentPacket(id, MessageType::PlayerPosition, "Player position update", number,
                          entityID, id);
}
} // namespace

TEST_P(MessageOrderTest, ComparesAcrossTheWrapAround)
{
    EXPECT_EQ(IsNewer(GetParam().a, GetParam().b), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageOrderTest,
                         ::testing::Values(NewerCase{2, 1, true}, NewerCase{1, 2, false},
                                           NewerCase{7, 7, false}, NewerCase{0, 0xFFFFFFFFu, true},
                                           NewerCase{0xFFFFFFFFu, 0, false},
                                           NewerCase{5, 0xFFFFFFF0u, true},
                                           NewerCase{0x7FFFFFFFu, 0, true},
                                           NewerCase{0x80000000u, 0, false}));

// The clock starts just before its own wrap-around: silences are still
// measured right.
TEST(ClientTableTest, SilenceHidesAnsweredClientsAndRemovesTheOthers)
{
    ClientTable table(Settings());
    const std::uint32_t start = 0xFFFFFF00u;
    const Platform::SocketAddress address = LoopbackAddress(4000);
    table.Add(1, address, 11, start);
    table.Add(2, address, 22, start);
    // Only 1 answers its Welcome, from another port of the same IP.
    const ClientTable::ReportOutcome outcome =
        table.TakeReport(ReportOf(1, 5, 11), LoopbackAddress(4001), start + 10);
    EXPECT_EQ(outcome.result, ClientTable::Report::Relayed);
    EXPECT_FALSE(outcome.proves);

    EXPECT_TRUE(table.Expire(start + 1000).empty());
    const std::vector<ClientTable::Expired> timedOut = table.Expire(start + 1011);
    ASSERT_EQ(timedOut.size(), 2u);
    EXPECT_EQ(timedOut[0].leaver.id, 1u);
    EXPECT_EQ(timedOut[0].leaver.entityID, 11u);
    EXPECT_EQ(timedOut[1].leaver.id, 2u);
    EXPECT_EQ(timedOut[1].kind, ClientTable::Expiry::TimedOut);
    ASSERT_NE(table.Find(1), nullptr);
    EXPECT_TRUE(table.Find(1)->hidden);
    EXPECT_EQ(table.Find(2), nullptr);

    EXPECT_TRUE(table.Expire(start + 5010).empty());
    const std::vector<ClientTable::Expired> forgotten = table.Expire(start + 5011);
    ASSERT_EQ(forgotten.size(), 1u);
    EXPECT_EQ(forgotten[0].kind, ClientTable::Expiry::Forgotten);
    EXPECT_FALSE(forgotten[0].leaver.wasVisible);
    EXPECT_TRUE(table.GetRecords().empty());
}

TEST(ClientTableTest, AReportBringsAHiddenClientBackAndOnlyTheGreetingsPortProves)
{
    ClientTable table(Settings());
    const Platform::SocketAddress address = LoopbackAddress(4000);
    table.Add(1, address, 11, 0);
    // Wrong entity, then right entity from another port: relayed, no proof.
    EXPECT_FALSE(table.TakeReport(ReportOf(1, 1, 12), address, 1).proves);
    EXPECT_FALSE(table.TakeReport(ReportOf(1, 2, 11), LoopbackAddress(4001), 2).proves);
    EXPECT_TRUE(table.TakeReport(ReportOf(1, 3, 11), address, 3).proves);
    EXPECT_FALSE(table.TakeReport(ReportOf(1, 4, 11), address, 4).proves);
    // A repeated greeting asks for the others again.
    EXPECT_EQ(table.Greet(1, address, 5), ClientTable::Greeting::Repeated);
    EXPECT_TRUE(table.TakeReport(ReportOf(1, 5, 11), address, 6).proves);

    ASSERT_EQ(table.Expire(1007).size(), 1u);
    EXPECT_EQ(table.TakeReport(ReportOf(1, 5, 11), address, 1008).result,
              ClientTable::Report::Stale);
    EXPECT_TRUE(table.Find(1)->hidden);
    const ClientTable::ReportOutcome back = table.TakeReport(ReportOf(1, 6, 11), address, 1009);
    EXPECT_EQ(back.result, ClientTable::Report::Relayed);
    EXPECT_TRUE(back.returns);
    EXPECT_FALSE(table.Find(1)->hidden);
    EXPECT_EQ(table.Find(1)->entityID, 11u);
}

// A closed port: a client that returns its token is kept for the grace, not
// marked again by later reports of the same port, and removed when the grace
// is over unless it was heard from its address or moved; one that does not
// return its token goes at once. The clock wraps around in the middle.
TEST(ClientTableTest, AClosedPortRemovesAtOnceOnlyClientsWithoutTheirToken)
{
    ClientTable table(Settings(8));
    const std::uint32_t start = 0xFFFFFC00u;
    const Platform::SocketAddress closed = LoopbackAddress(4000);
    for (std::uint64_t id = 1; id <= 4; ++id)
    {
        table.Add(id, closed, static_cast<std::uint32_t>(10 * id), start);
        table.SetToken(id, 100 + id);
    }
    table.Add(5, LoopbackAddress(4005), 50, start);
    table.SetToken(5, 105);
    // 1, 2, 3 and 5 have returned their token; 4 never did.
    for (std::uint64_t id : {1, 2, 3, 5})
    {
        ASSERT_EQ(table.CheckToken(id, true, 100 + id), ClientTable::Vouch::ByToken);
    }

    const std::vector<ClientTable::Leaver> atOnce = table.ClosePort(closed, start);
    ASSERT_EQ(atOnce.size(), 1u);
    EXPECT_EQ(atOnce[0].id, 4u);
    EXPECT_EQ(atOnce[0].entityID, 40u);
    for (std::uint64_t id : {1, 2, 3})
    {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_TRUE(table.Find(id)->unreachable) << id;
    }
    EXPECT_FALSE(table.Find(5)->unreachable);
    // The same port said closed again later does not lengthen the grace.
    EXPECT_TRUE(table.ClosePort(closed, start + 2000).empty());
    // 2 is heard from its address, 3 moves away; 1 stays silent.
    table.Reached(2);
    ASSERT_TRUE(table.Move(3, LoopbackAddress(4003), start + 100));
    EXPECT_FALSE(table.Find(3)->unreachable);

    const std::uint32_t graceOver = start + ClientTable::kUnreachableGraceMilliseconds;
    EXPECT_TRUE(table.RemoveUnreachable(graceOver).empty());
    const std::vector<ClientTable::Leaver> late = table.RemoveUnreachable(graceOver + 1);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].id, 1u);
    EXPECT_TRUE(late[0].wasVisible);
    EXPECT_EQ(table.Find(1), nullptr);
    for (std::uint64_t id : {2, 3, 5})
    {
        EXPECT_NE(table.Find(id), nullptr) << id;
    }
}

TEST(ClientTableTest, GreetingsAreTurnedAwayWhenFullOrFromElsewhere)
{
    ClientTable table(Settings(2));
    const Platform::SocketAddress address = LoopbackAddress(4000);
    EXPECT_EQ(table.Greet(1, address, 0), ClientTable::Greeting::New);
    table.Add(1, address, 11, 0);
    table.Add(2, address, 22, 0);
    EXPECT_EQ(table.Greet(3, address, 0), ClientTable::Greeting::Full);
    EXPECT_EQ(table.Greet(1, LoopbackAddress(4001), 0), ClientTable::Greeting::Elsewhere);
    EXPECT_EQ(table.Greet(1, LoopbackAddress(4000, "127.0.0.2"), 0),
              ClientTable::Greeting::Elsewhere);
    EXPECT_EQ(table.Greet(2, address, 0), ClientTable::Greeting::Repeated);
    EXPECT_EQ(table.GetRecords().size(), 2u);
}

namespace
{
// A new id greeting from the IP at the given time, added when it may join.
ClientTable::Greeting Join(ClientTable& table, std::uint64_t id, const char* ip, std::uint32_t now)
{
    const Platform::SocketAddress from =
        LoopbackAddress(static_cast<std::uint16_t>(1000 + id % 60000), ip);
    const ClientTable::Greeting greeting = table.Greet(id, from, now);
    if (greeting == ClientTable::Greeting::New)
    {
        table.Add(id, from, static_cast<std::uint32_t>(id), now);
    }
    return greeting;
}

// How many new ids in a row, from nextID on, the IP may add at that time.
int JoinWhileNew(ClientTable& table, std::uint64_t& nextID, const char* ip, std::uint32_t now)
{
    int joined = 0;
    while (Join(table, nextID++, ip, now) == ClientTable::Greeting::New)
    {
        ++joined;
    }
    return joined;
}
} // namespace

// The defaults: 64 ids at once from one IP, then one a second, never more
// than half the table; other IPs are not held back by it.
TEST(ClientTableLimitsTest, OneIPGetsABurstThenOneNewIdASecondUpToItsShare)
{
    ClientTable table(ServerSettings{});
    std::uint64_t id = 1;
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 0), 64);
    EXPECT_EQ(Join(table, id++, "127.0.0.1", 999), ClientTable::Greeting::Limited);
    EXPECT_EQ(Join(table, id++, "127.0.0.2", 999), ClientTable::Greeting::New);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 1000), 1);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 3500), 2);

    // A long pause fills the bucket, but only up to the burst, and the share
    // of 128 places stops the IP first.
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 10000000), 128 - 67);
    EXPECT_EQ(Join(table, id++, "127.0.0.1", 20000000), ClientTable::Greeting::Limited);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.3", 20000000), 64);
    EXPECT_EQ(table.GetRecords().size(), 128u + 1 + 64);
}

// Each way of leaving gives the IP its place back.
TEST(ClientTableLimitsTest, EveryWayOfLeavingFreesAPlaceOfTheIPsShare)
{
    ServerSettings settings = Settings(4);
    settings.newIdsBurstPerIP = 100;
    ClientTable table(settings);
    std::uint64_t id = 1;
    ASSERT_EQ(JoinWhileNew(table, id, "127.0.0.1", 0), 2);
    const Platform::SocketAddress first = table.Find(1)->address;
    const Platform::SocketAddress second = table.Find(2)->address;

    ClientTable::Leaver leaver;
    ASSERT_EQ(table.Part(1, first, leaver), ClientTable::Parting::Left);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 10), 1);

    ASSERT_EQ(table.ClosePort(second, 20).size(), 1u);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 20), 1);

    // Nobody answered a Welcome: the silence removes both.
    ASSERT_EQ(table.Expire(2000).size(), 2u);
    EXPECT_EQ(JoinWhileNew(table, id, "127.0.0.1", 2000), 2);
}

// Greetings from ever new addresses, each leaving at once: the limits
// remember no more addresses than about the table's size.
TEST(ClientTableLimitsTest, ARecordPerAddressStaysBoundedUnderAFloodFromEverNewAddresses)
{
    ClientTable table(Settings(16));
    std::size_t most = 0;
    for (std::uint32_t index = 0; index < 100000; ++index)
    {
        Platform::SocketAddress from = LoopbackAddress(4000);
        from.address = index;
        ASSERT_EQ(table.Greet(index + 1, from, 0), ClientTable::Greeting::New);
        table.Add(index + 1, from, index, 0);
        ClientTable::Leaver leaver;
        ASSERT_EQ(table.Part(index + 1, from, leaver), ClientTable::Parting::Left);
        most = std::max(most, table.LimitedSourceCount());
    }
    EXPECT_LE(most, 16u + 1);

    // Once their buckets are full again they are forgotten, one per greeting.
    Platform::SocketAddress from = LoopbackAddress(4000);
    for (std::uint32_t index = 0; index < 16; ++index)
    {
        from.address = 0xFFFFFF00u + index;
        table.Greet(200000 + index, from, 10000000);
    }
    EXPECT_EQ(table.LimitedSourceCount(), 0u);
}

// Spectators and players each have their own places; a spectator uses none
// of its IP's share, sends no report, and goes at once when it falls silent,
// freeing its place.
TEST(ClientTableTest, SpectatorsHavePlacesOfTheirOwnAndLeaveWhenSilent)
{
    ServerSettings settings = Settings(2);
    settings.maxSpectators = 2;
    settings.maxClientsPerIP = 1;
    ClientTable table(settings);
    const Platform::SocketAddress here = LoopbackAddress(4000);
    const Platform::SocketAddress there = LoopbackAddress(4001, "127.0.0.2");

    ASSERT_EQ(table.Greet(1, here, 0), ClientTable::Greeting::New);
    table.Add(1, here, 11, 0);
    for (std::uint64_t id : {2u, 3u})
    {
        ASSERT_EQ(table.Greet(id, here, 0, true), ClientTable::Greeting::New) << id;
        table.Add(id, here, static_cast<std::uint32_t>(id) + 10, 0, true);
    }
    EXPECT_EQ(table.Greet(4, here, 0, true), ClientTable::Greeting::Full);
    EXPECT_EQ(table.Greet(5, here, 0), ClientTable::Greeting::Limited) << "the IP's one share";
    ASSERT_EQ(table.Greet(5, there, 0), ClientTable::Greeting::New);
    table.Add(5, there, 15, 0);
    ASSERT_EQ(table.TakeReport(ReportOf(5, 2, 15), there, 0).result, ClientTable::Report::Relayed);
    EXPECT_EQ(table.Greet(6, there, 0), ClientTable::Greeting::Full);
    EXPECT_EQ(table.PlayerCount(), 2u);
    EXPECT_EQ(table.SpectatorCount(), 2u);

    EXPECT_EQ(table.TakeReport(ReportOf(2, 2, 12), here, 10).result, ClientTable::Report::Rejected);
    EXPECT_TRUE(table.ProveSpectator(2));
    EXPECT_FALSE(table.ProveSpectator(2)) << "the roster goes once";
    EXPECT_FALSE(table.ProveSpectator(1)) << "a player proves itself by reporting";

    // Spectator 2 keeps greeting; 3 falls silent and goes at once, while a
    // silent player that answered its Welcome stays, out of view.
    ASSERT_EQ(table.Greet(2, here, 900, true), ClientTable::Greeting::Repeated);
    ASSERT_EQ(table.TakeReport(ReportOf(1, 2, 11), here, 900).result, ClientTable::Report::Relayed);
    const std::vector<ClientTable::Expired> expired = table.Expire(1500);
    ASSERT_EQ(expired.size(), 2u);
    EXPECT_EQ(expired[0].leaver.id, 3u);
    EXPECT_TRUE(expired[0].leaver.spectator);
    EXPECT_EQ(expired[1].leaver.id, 5u);
    EXPECT_FALSE(expired[1].leaver.spectator);
    EXPECT_EQ(table.Find(3), nullptr);
    ASSERT_NE(table.Find(5), nullptr);
    EXPECT_TRUE(table.Find(5)->hidden);
    EXPECT_EQ(table.SpectatorCount(), 1u);
    EXPECT_EQ(table.Greet(4, here, 1500, true), ClientTable::Greeting::New);

    ClientTable::Leaver leaver;
    ASSERT_EQ(table.Part(2, here, leaver), ClientTable::Parting::Left);
    EXPECT_TRUE(leaver.spectator);
    EXPECT_EQ(table.SpectatorCount(), 0u);
    EXPECT_EQ(table.PlayerCount(), 2u) << "one of them out of view";
}
