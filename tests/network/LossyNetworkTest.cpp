// The real Server behind a bad network: a fifth of the datagrams lost each
// way, a tenth duplicated, every one delayed up to 50 ms and some held back
// longer. Four crafted clients greet until welcomed and then walk forward.
#include "LossyProxy.h"
#include "RunningServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kPlayers = 4;
// Reports of the first player; each further one walks a few steps more, so
// that no two end in the same place.
constexpr int kReports = 100;
constexpr milliseconds kReportEvery(20);
constexpr milliseconds kGreetEvery(1000);
constexpr milliseconds kKeepAliveEvery(2000);
constexpr int kLastRepeats = 5;
constexpr milliseconds kLastRepeatEvery(100);
// For the whole match; every step above fits many times over.
constexpr std::chrono::seconds kMatchTimeout(60);

// What the server sent each client, as the proxy took it from the server:
// the positions of every other player's reports, in the order sent.
class ServerSide
{
public:
    void Take(std::uint64_t recipient, const unsigned char* data, int length)
    {
        if (length != Packet::kWireSize)
        {
            return;
        }
        Packet packet;
        packet.CopyFrom(data, length);
        if (packet.GetHeader().messageType != MessageType::PlayerPosition)
        {
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        positions[{recipient, packet.GetBody().playerUUID}].push_back(packet.GetBody().position.x);
    }

    // Taken once the proxy has stopped.
    const std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<float>>& Positions() const
    {
        return positions;
    }

private:
    std::mutex mutex;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<float>> positions;
};

// A client built to the rules, with greetings repeated until welcomed and
// keep-alives: its x is the number of its report, its y tells it apart.
struct Player
{
    std::uint64_t id = 0;
    float tag = 0.0f;
    int lastX = 0;
    UdpTestSocket socket;

    // Written by the player's thread, read once it has ended.
    int greetings = 0;
    bool welcomed = false;
    std::uint32_t entityID = 0;
    milliseconds welcomedAfter{0};
    std::map<std::uint64_t, float> furthestHeard;
    int heardGoingBack = 0;
    int wrongTags = 0;
};

class LossyNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        proxy =
            std::make_unique<LossyProxy>(LossyProxy::BothWays(LossyProxy::Profile::BadNetwork, 9));
        ASSERT_TRUE(proxy->Start(server.Address(),
                                 [this](LossyProxy::Direction direction, std::uint64_t clientID,
                                        const unsigned char* data, int length)
                                 {
                                     if (direction == LossyProxy::Direction::ToClient)
                                     {
                                         serverSide.Take(clientID, data, length);
                                     }
                                 }));
        for (int index = 0; index < kPlayers; ++index)
        {
            Player& player = players[index];
            player.id = 1000 + static_cast<std::uint64_t>(index);
            player.tag = static_cast<float>(index + 1);
            player.lastX = kReports + 7 * index;
            ASSERT_TRUE(player.socket.IsOpen());
        }
    }

    void TearDown() override
    {
        if (proxy)
        {
            proxy->Stop();
        }
        EXPECT_EQ(server.Stop(), "");
    }

    bool HeardEveryoneArrive(const Player& player) const
    {
        for (const Player& other : players)
        {
            if (&other == &player)
            {
                continue;
            }
            const auto found = player.furthestHeard.find(other.id);
            if (found == player.furthestHeard.end() ||
                found->second != static_cast<float>(other.lastX))
            {
                return false;
            }
        }
        return true;
    }

    void Hear(Player& player, const Packet& packet, Clock::time_point start)
    {
        const PacketBody& body = packet.GetBody();
        if (packet.GetHeader().messageType == MessageType::Welcome && !player.welcomed)
        {
            player.welcomed = true;
            player.welcomedAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
            player.entityID = body.entityID;
            return;
        }
        if (packet.GetHeader().messageType != MessageType::PlayerPosition ||
            body.playerUUID == player.id)
        {
            return;
        }
        const auto other =
            std::find_if(std::begin(players), std::end(players),
                         [&](const Player& candidate) { return candidate.id == body.playerUUID; });
        if (other == std::end(players) || body.position.y != other->tag)
        {
            ++player.wrongTags;
            return;
        }
        float& furthest = player.furthestHeard[body.playerUUID];
        if (body.position.x < furthest)
        {
            ++player.heardGoingBack;
        }
        furthest = std::max(furthest, body.position.x);
    }

    // One player's whole match, on a thread of its own: greet once a second
    // until welcomed, walk one step per report, repeat the last report a few
    // times, and keep alive until every player has heard every other arrive.
    void Play(Player& player)
    {
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + kMatchTimeout;
        std::uint32_t number = 0;
        int x = 0;
        int lastRepeatsLeft = kLastRepeats;
        bool satisfied = false;
        Clock::time_point nextGreeting = start;
        Clock::time_point nextReport = start;
        Clock::time_point lastSent = start;
        const auto report = [&]
        {
            player.socket.SendPacket(MakeSentPacket(player.id, MessageType::PlayerPosition,
                                                    "Player position update", ++number,
                                                    player.entityID, player.id,
                                                    static_cast<float>(x), player.tag),
                                     proxy->Address());
            lastSent = Clock::now();
        };
        while (satisfiedPlayers < kPlayers && Clock::now() < deadline)
        {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + kKeepAliveEvery;
            if (!player.welcomed)
            {
                if (now >= nextGreeting)
                {
                    player.socket.SendPacket(
                        MakeSentPacket(player.id, MessageType::Hello, "hello", ++number),
                        proxy->Address());
                    ++player.greetings;
                    nextGreeting += kGreetEvery;
                }
                next = nextGreeting;
            }
            else if (x < player.lastX)
            {
                if (now >= nextReport)
                {
                    ++x;
                    report();
                    nextReport = now + kReportEvery;
                }
                next = nextReport;
            }
            else if (lastRepeatsLeft > 0)
            {
                if (now >= lastSent + kLastRepeatEvery)
                {
                    report();
                    --lastRepeatsLeft;
                }
                next = lastSent + kLastRepeatEvery;
            }
            else
            {
                if (now >= lastSent + kKeepAliveEvery)
                {
                    report();
                }
                next = lastSent + kKeepAliveEvery;
            }

            const auto wait = std::chrono::duration_cast<milliseconds>(next - Clock::now());
            Packet packet;
            if (player.socket.ReceivePacket(
                    packet, static_cast<int>(std::clamp<milliseconds::rep>(wait.count(), 1, 50))))
            {
                Hear(player, packet, start);
            }
            if (!satisfied && HeardEveryoneArrive(player))
            {
                satisfied = true;
                ++satisfiedPlayers;
            }
        }
    }

    RunningServer server;
    ServerSide serverSide;
    std::unique_ptr<LossyProxy> proxy;
    Player players[kPlayers];
    std::atomic<int> satisfiedPlayers{0};
};

TEST_F(LossyNetworkTest, EveryoneIsWelcomedNoReportGoesBackAndEveryoneEndsWhereTheyLastReported)
{
    std::vector<std::thread> threads;
    for (Player& player : players)
    {
        threads.emplace_back([this, &player] { Play(player); });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    proxy->Stop();

    int heardGoingBack = 0;
    for (const Player& player : players)
    {
        SCOPED_TRACE("player " + std::to_string(player.id));
        EXPECT_TRUE(player.welcomed);
        std::cout << "[ figures  ] player " << player.id << " welcomed after "
                  << player.welcomedAfter.count() << " ms and " << player.greetings
                  << " greeting(s)" << std::endl;
        EXPECT_EQ(player.wrongTags, 0);
        for (const Player& other : players)
        {
            if (&other != &player)
            {
                const auto heard = player.furthestHeard.find(other.id);
                EXPECT_TRUE(heard != player.furthestHeard.end() &&
                            heard->second == static_cast<float>(other.lastX))
                    << "player " << other.id << " last reported x = " << other.lastX
                    << ", heard at most "
                    << (heard == player.furthestHeard.end() ? -1.0f : heard->second);
            }
        }
        heardGoingBack += player.heardGoingBack;
    }

    // What the server sent, before the network mangled it: for every
    // recipient, each other player only ever moves forward.
    std::size_t relays = 0;
    for (const auto& [pair, positions] : serverSide.Positions())
    {
        relays += positions.size();
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()))
            << "reports of player " << pair.second << " sent to " << pair.first
            << " go back in place";
    }
    EXPECT_GT(relays, 0u);
    // Each fault really happened on the way to the server, or the order
    // above proves nothing.
    const LossyProxy::Counters toServer = proxy->Count(LossyProxy::Direction::ToServer);
    EXPECT_GT(toServer.dropped, 0u);
    EXPECT_GT(toServer.duplicated, 0u);
    EXPECT_GT(toServer.reordered, 0u);

    std::cout << "[ figures  ] proxy " << proxy->Summary() << std::endl;
    std::cout << "[ figures  ] reports relayed by the server and checked: " << relays
              << "; heard going back by the clients, after the network: " << heardGoingBack
              << std::endl;
}
} // namespace
