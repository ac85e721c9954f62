// The client table's rules with a clock the test drives, and the serial
// order of message numbers.
#include "ClientTable.h"
#include "MessageOrder.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

namespace
{
struct OrderCase
{
    std::uint32_t a;
    std::uint32_t b;
    bool newer;
};

class MessageOrderTest : public ::testing::TestWithParam<OrderCase>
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
                         ::testing::Values(OrderCase{2, 1, true}, OrderCase{1, 2, false},
                                           OrderCase{7, 7, false}, OrderCase{0, 0xFFFFFFFFu, true},
                                           OrderCase{0xFFFFFFFFu, 0, false},
                                           OrderCase{5, 0xFFFFFFF0u, true},
                                           OrderCase{0x7FFFFFFFu, 0, true},
                                           OrderCase{0x80000000u, 0, false}));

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
