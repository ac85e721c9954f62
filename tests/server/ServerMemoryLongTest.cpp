// 100,000 greetings with distinct ids against the real Server: its table
// stays within --max-clients, its memory stays flat, and a client greeted
// before keeps being served.
#include "RunningServer.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace
{
constexpr int kGreetings = 100000;
// Greetings sent before each pause. The pause waits for an answer to the
// real client, which the server sends only after handling every greeting
// before it, so no greeting is lost to a full receive queue.
constexpr int kBatch = 50;
const std::string kFull = "NetworkingComponentServer(): Client table is full.\n";
} // namespace

TEST(ServerMemoryLongTest, HundredThousandNewIdsKeepMemoryFlat)
{
    RunningServer server;
    // Nobody falls silent for long in this test: silences play no part. The
    // flood comes from the player's own IP, which may here fill the table as
    // fast as it likes: this is about the table's own bound.
    ASSERT_TRUE(server.Start({"--timeout", "3600", "--ip-share", "256", "--ip-burst", "256"},
                             SmallSanitizerQuarantine()));
    UdpTestSocket player;
    UdpTestSocket flood;
    const std::uint32_t entity = server.Greet(player, 1);
    ASSERT_NE(entity, 0u);
    std::uint32_t playerNumber = 2;

    // The real client's repeated greeting is the pause: it is answered with
    // a Welcome, to the player alone.
    const auto pause = [&]
    {
        Packet welcome;
        return player.SendPacket(MakeSentPacket(1, MessageType::Hello, "hello", playerNumber++),
                                 server.Address()) &&
               ReceiveMatching(player, welcome,
                               [](const Packet& packet)
                               { return packet.GetHeader().messageType == MessageType::Welcome; });
    };

    long before = 0;
    for (int index = 0; index < kGreetings; ++index)
    {
        const std::uint64_t id = 1000 + static_cast<std::uint64_t>(index);
        ASSERT_TRUE(
            flood.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1), server.Address()));
        if ((index + 1) % kBatch == 0)
        {
            ASSERT_TRUE(pause()) << "after greeting " << index;
        }
        // Measured once the table is full and every path has run.
        if (index + 1 == 1000)
        {
            before = ResidentKilobytes(server.Pid());
        }
    }
    ASSERT_TRUE(pause());
    const long after = ResidentKilobytes(server.Pid());

    const std::string out = server.Out();
    EXPECT_EQ(CountOf(out, "NetworkingComponentServer(): Client connected.\n"), 256);
    EXPECT_EQ(CountOf(out, kFull), kGreetings - 255);

    // Still relayed to, and still relayed: its report comes back to it.
    ASSERT_TRUE(server.Report(player, 1, playerNumber++, entity, 99.0f));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(
        player, packet, [](const Packet& candidate) { return IsReportAt(candidate, 1, 99.0f); }));

    std::cout << "[ memory   ] VmRSS after 1,000 greetings: " << before
              << " kB; after 100,000: " << after << " kB" << std::endl;
    ::testing::Test::RecordProperty("vmrss_kb_before", static_cast<int>(before));
    ::testing::Test::RecordProperty("vmrss_kb_after", static_cast<int>(after));
    ASSERT_GT(before, 0);
    // Unbounded, the table would have grown by about 99,000 records of more
    // than a kilobyte each.
    EXPECT_LT(after - before, 4096);
    EXPECT_EQ(server.Stop(), "");
}
