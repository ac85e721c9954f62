// The real Server's limits on new ids per source IP, with its defaults: a
// flood from one address leaves room for others, and a machine full of
// players still joins at once.
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kFullLine = "NetworkingComponentServer(): Client table is full.\n";

} // namespace

// Without the limits, 300 new ids from 127.0.0.2 would take all 256 places.
TEST(ServerNewcomerLimitsTest, AFloodOfNewIdsFromOneAddressLeavesRoomForANewcomer)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    UdpTestSocket flood("127.0.0.2");
    constexpr int kFlood = 300;
    constexpr int kBatch = 20;
    for (int index = 0; index < kFlood; ++index)
    {
        ASSERT_TRUE(flood.SendPacket(MakeSentPacket(100000 + static_cast<std::uint64_t>(index),
                                                    MessageType::Hello, "hello", 1),
                                     server.Address()));
        // Paced, so that every greeting is handled, not lost to a full
        // queue; the relays and Welcomes to the flood are let go.
        if ((index + 1) % kBatch == 0)
        {
            ASSERT_TRUE(WaitUntil(
                [&]
                {
                    while (!flood.Receive(1).empty())
                    {
                    }
                    const std::string out = server.Out();
                    return CountOf(out, kConnectedLine) + CountOf(out, kFullLine) >= index + 1;
                },
                RunningServer::kTimeout))
                << "greeting " << index;
        }
    }

    const std::string out = server.Out();
    const int admitted = CountOf(out, kConnectedLine);
    std::cout << "[ flood    ] " << admitted << " of " << kFlood << " new ids from 127.0.0.2 let in"
              << std::endl;
    // The burst at once, then about one a second, never past half the table.
    EXPECT_GE(admitted, 64);
    EXPECT_LE(admitted, 128);
    EXPECT_EQ(CountOf(out, kFullLine), kFlood - admitted);

    UdpTestSocket newcomer;
    EXPECT_NE(server.Greet(newcomer, 1), 0u);
    EXPECT_EQ(server.Stop(), "");
}

// 64 players on one machine greet together, and again once a second until
// welcomed, as the client does: every one is let in, none is turned away.
TEST(ServerNewcomerLimitsTest, SixtyFourPlayersFromOneAddressAreAllWelcomedAtOnce)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    constexpr int kPlayers = 64;
    std::vector<std::unique_ptr<UdpTestSocket>> players;
    std::vector<std::uint32_t> entities(kPlayers, 0);
    std::uint32_t number = 1;
    const auto greetTheWaiting = [&]
    {
        for (int index = 0; index < kPlayers; ++index)
        {
            if (entities[index] == 0)
            {
                players[index]->SendPacket(MakeSentPacket(static_cast<std::uint64_t>(index + 1),
                                                          MessageType::Hello, "hello", number),
                                           server.Address());
            }
        }
        ++number;
    };
    for (int index = 0; index < kPlayers; ++index)
    {
        players.push_back(std::make_unique<UdpTestSocket>());
    }
    greetTheWaiting();

    auto lastGreeting = std::chrono::steady_clock::now();
    const bool allWelcomed = WaitUntil(
        [&]
        {
            int waiting = 0;
            for (int index = 0; index < kPlayers; ++index)
            {
                Packet packet;
                while (entities[index] == 0 && players[index]->ReceivePacket(packet, 1))
                {
                    if (IsWelcome(packet))
                    {
                        entities[index] = packet.GetBody().entityID;
                    }
                }
                waiting += entities[index] == 0 ? 1 : 0;
            }
            if (waiting != 0 &&
                std::chrono::steady_clock::now() - lastGreeting > std::chrono::seconds(1))
            {
                greetTheWaiting();
                lastGreeting = std::chrono::steady_clock::now();
            }
            return waiting == 0;
        },
        2 * RunningServer::kTimeout);
    EXPECT_TRUE(allWelcomed);
    EXPECT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client connected.", kPlayers));
    const std::string out = server.Out();
    EXPECT_EQ(CountOf(out, kConnectedLine), kPlayers);
    EXPECT_EQ(CountOf(out, kFullLine), 0);
    EXPECT_EQ(server.Stop(), "");
}
