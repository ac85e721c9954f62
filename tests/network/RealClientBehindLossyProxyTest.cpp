// The client's own networking and frames, behind a bad network: the game
// manager runs frames without a window, the real connection keeper greets
// the real Server through the lossy proxy, and three crafted peers walk
// forward through the same proxy. A fifth of the datagrams are lost each way,
// a tenth duplicated, every one delayed up to 50 ms and some held back longer.
// The client's networking state is the process's, so this program holds one
// client and one test.
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "FrameTest.h"
#include "LossyProxy.h"
#include "Match/LinkQuality.h"
#include "Net/Packet.h"
#include "Net/ServerConnection.h"
#include "Platform/PlatformClock.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "UdpTestSocket.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::uint64_t kClientID = 0xC11E47;
constexpr int kPeers = 3;
// Reports of the first peer; each further one walks a few steps more, so
// that no two end in the same place.
constexpr int kPeerReports = 80;
constexpr milliseconds kPeerReportEvery(25);
constexpr milliseconds kGreetEvery(1000);
constexpr milliseconds kKeepAliveEvery(1000);
// For the whole match; every step above fits many times over.
constexpr milliseconds kMatchTimeout(60000);
constexpr milliseconds kFrameEvery(10);
// The client's player walks right this long once welcomed, then stands.
constexpr std::uint32_t kWalkMilliseconds = 1500;
const Vector2<float> kSpawnPoint(100.0f, 100.0f);

// A client built to the rules, crafted: greets until welcomed, then reports
// x = 1, 2, ... lastX at a y of its own, then keeps alive at its last place.
struct Peer
{
    std::uint64_t id = 0;
    float y = 0.0f;
    int lastX = 0;
    UdpTestSocket socket;

    // Written by the peer's thread, read once it has ended.
    bool welcomed = false;
    milliseconds welcomedAfter{0};
    milliseconds doneAfter{0};
    float clientHeardAt = -1.0f;
};

// What one avatar of a peer showed on the client's frames.
struct Shown
{
    float furthest = 0.0f;
    int wentBack = 0;
    std::string firstBack;
};

class RealClientBehindLossyProxyTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(server.Start());
        proxy =
            std::make_unique<LossyProxy>(LossyProxy::BothWays(LossyProxy::Profile::BadNetwork, 19));
        ASSERT_TRUE(proxy->Start(server.Address(),
                                 [this](LossyProxy::Direction direction, std::uint64_t clientID,
                                        const unsigned char* data, int length)
                                 { CountGreeting(direction, clientID, data, length); }));
        // Everything the client sends goes to the proxy: greetings, moves,
        // goodbye. Set before any component of the client exists.
        ProgramSettings aimed = saved;
        aimed.serverAddress = "127.0.0.1";
        aimed.serverPort = proxy->Port();
        ProgramSettings::Set(aimed);
        for (int index = 0; index < kPeers; ++index)
        {
            Peer& peer = peers[index];
            peer.id = 0xBEE0 + static_cast<std::uint64_t>(index);
            peer.y = 300.0f + 100.0f * static_cast<float>(index);
            peer.lastX = kPeerReports + 7 * index;
            ASSERT_TRUE(peer.socket.IsOpen());
        }
    }

    void TearDown() override
    {
        connection.Close();
        if (proxy)
        {
            proxy->Stop();
        }
        EXPECT_EQ(server.Stop(), "");
        ProgramSettings::Set(saved);
        FrameTest::TearDown();
    }

    void CountGreeting(LossyProxy::Direction direction, std::uint64_t clientID,
                       const unsigned char* data, int length)
    {
        if (direction != LossyProxy::Direction::ToServer || length != Packet::kWireSize)
        {
            return;
        }
        Packet packet;
        packet.CopyFrom(data, length);
        if (packet.GetHeader().messageType == MessageType::Hello)
        {
            const std::lock_guard<std::mutex> lock(greetingsMutex);
            ++greetings[clientID];
        }
    }

    int Greetings(std::uint64_t clientID)
    {
        const std::lock_guard<std::mutex> lock(greetingsMutex);
        return greetings[clientID];
    }

    // One peer's whole match, on a thread of its own, until the client has
    // seen what it needs.
    void Play(Peer& peer)
    {
        const Clock::time_point start = Clock::now();
        std::uint32_t number = 0;
        std::uint32_t entityID = 0;
        int x = 0;
        Clock::time_point nextSend = start;
        while (!finished.load())
        {
            const Clock::time_point now = Clock::now();
            if (now >= nextSend)
            {
                if (!peer.welcomed)
                {
                    peer.socket.SendPacket(
                        MakeSentPacket(peer.id, MessageType::Hello, "hello", ++number),
                        proxy->Address());
                    nextSend = now + kGreetEvery;
                }
                else
                {
                    x = std::min(x + 1, peer.lastX);
                    peer.socket.SendPacket(MakeSentPacket(peer.id, MessageType::PlayerPosition,
                                                          "Player position update", ++number,
                                                          entityID, peer.id, static_cast<float>(x),
                                                          peer.y),
                                           proxy->Address());
                    if (x == peer.lastX && peer.doneAfter.count() == 0)
                    {
                        peer.doneAfter =
                            std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                    }
                    nextSend = now + (x < peer.lastX ? kPeerReportEvery : kKeepAliveEvery);
                }
            }
            Packet packet;
            if (!peer.socket.ReceivePacket(packet, 10))
            {
                continue;
            }
            const PacketBody& body = packet.GetBody();
            if (packet.GetHeader().messageType == MessageType::Welcome && !peer.welcomed)
            {
                peer.welcomed = true;
                peer.welcomedAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
                entityID = body.entityID;
                nextSend = Clock::now();
            }
            else if (packet.GetHeader().messageType == MessageType::PlayerPosition &&
                     body.playerUUID == kClientID)
            {
                peer.clientHeardAt = body.position.x;
                peersHeardClient[&peer - peers].store(body.position.x);
            }
        }
    }

    // The peer whose y the avatar stands at; null on the spawn point.
    const Peer* OwnerOf(const Vector2<float>& position) const
    {
        for (const Peer& peer : peers)
        {
            if (position.y == peer.y)
            {
                return &peer;
            }
        }
        return nullptr;
    }

    // Every frame: no avatar of a peer shows it further back than any avatar
    // of that peer did before; unknown places are faults too.
    void Observe(GameObject* player)
    {
        for (GameObject* object : manager->GetGameObjects())
        {
            if (object == player)
            {
                continue;
            }
            const Vector2<float> at = object->GetPosition(kCenterAnchor);
            const Peer* owner = OwnerOf(at);
            if (owner == nullptr)
            {
                if (at.x != kSpawnPoint.x || at.y != kSpawnPoint.y)
                {
                    ++strayPlaces;
                }
                continue;
            }
            Shown& shown = shownOf[owner->id];
            if (at.x < shown.furthest)
            {
                if (shown.wentBack++ == 0)
                {
                    std::ostringstream text;
                    text << "x " << at.x << " after " << shown.furthest;
                    shown.firstBack = text.str();
                }
            }
            shown.furthest = std::max(shown.furthest, at.x);
        }
    }

    // The client draws one avatar per peer, each where that peer last
    // reported, and every peer has heard the client's last place.
    bool EveryoneWhereLastReported(GameObject* player, float playerX) const
    {
        int avatars = 0;
        for (GameObject* object : manager->GetGameObjects())
        {
            if (object == player)
            {
                continue;
            }
            ++avatars;
            const Vector2<float> at = object->GetPosition(kCenterAnchor);
            const Peer* owner = OwnerOf(at);
            if (owner == nullptr || at.x != static_cast<float>(owner->lastX))
            {
                return false;
            }
        }
        if (avatars != kPeers)
        {
            return false;
        }
        return std::all_of(std::begin(peersHeardClient), std::end(peersHeardClient),
                           [&](const std::atomic<float>& heard)
                           { return heard.load() == playerX; });
    }

    const ProgramSettings saved = ProgramSettings::Get();
    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
    RunningServer server;
    std::unique_ptr<LossyProxy> proxy;
    ServerConnection connection;
    Peer peers[kPeers];
    std::atomic<float> peersHeardClient[kPeers]{{-1.0f}, {-1.0f}, {-1.0f}};
    std::atomic<bool> finished{false};
    std::mutex greetingsMutex;
    std::map<std::uint64_t, int> greetings; // guarded by greetingsMutex

    // Main thread.
    std::map<std::uint64_t, Shown> shownOf;
    int strayPlaces = 0;
};
} // namespace

TEST_F(RealClientBehindLossyProxyTest, EveryoneIsWelcomedNoAvatarGoesBackAndAllEndWhereReported)
{
    GameObject* player = new GameObject();
    ASSERT_TRUE(player->Init(kSpawnPoint, 20.0f, sf::Color::Blue));
    manager->SetPlayer(player);
    manager->SpawnGameObject(player);

    const Clock::time_point start = Clock::now();
    const auto elapsed = [&]
    { return static_cast<std::uint32_t>((Clock::now() - start) / milliseconds(1)); };
    std::vector<std::thread> threads;
    for (Peer& peer : peers)
    {
        threads.emplace_back([this, &peer] { Play(peer); });
    }
    input.now = 1 + elapsed();
    ASSERT_TRUE(connection.Open(kClientID, "127.0.0.1", proxy->Port(), input.now));

    std::uint32_t welcomedAt = 0;
    std::uint32_t settledAt = 0;
    int frames = 0;
    while (Clock::now() - start < kMatchTimeout)
    {
        std::this_thread::sleep_for(kFrameEvery);
        if (!Frame(1 + elapsed() - input.now))
        {
            continue;
        }
        ++frames;
        connection.Tick(input.now);
        if (welcomedAt == 0 && connection.IsWelcomed())
        {
            welcomedAt = input.now;
            player->SetVelocity(Vector2<float>(100.0f, 0.0f));
        }
        if (welcomedAt != 0 && input.now - welcomedAt >= kWalkMilliseconds)
        {
            player->SetVelocity(Vector2<float>(0.0f, 0.0f));
        }
        Observe(player);
        if (welcomedAt != 0 && !player->IsMoving() &&
            EveryoneWhereLastReported(player, player->GetPosition(kCenterAnchor).x))
        {
            settledAt = input.now;
            break;
        }
    }
    finished.store(true);
    for (std::thread& thread : threads)
    {
        thread.join();
    }

    EXPECT_NE(welcomedAt, 0u) << "the client was never welcomed";
    std::cout << "[ figures  ] client welcomed after " << welcomedAt << " ms and "
              << Greetings(kClientID) << " greeting(s)" << std::endl;
    for (const Peer& peer : peers)
    {
        SCOPED_TRACE("peer " + std::to_string(peer.id));
        EXPECT_TRUE(peer.welcomed);
        const Shown& shown = shownOf[peer.id];
        EXPECT_EQ(shown.wentBack, 0) << "an avatar went back: " << shown.firstBack;
        std::cout << "[ figures  ] peer " << peer.id << " welcomed after "
                  << peer.welcomedAfter.count() << " ms and " << Greetings(peer.id)
                  << " greeting(s); sent its last place after " << peer.doneAfter.count() << " ms"
                  << std::endl;
    }
    EXPECT_EQ(strayPlaces, 0) << "avatars stood where no peer reported";
    EXPECT_NE(settledAt, 0u) << "not every avatar ended where its player last reported";
    for (GameObject* object : manager->GetGameObjects())
    {
        if (object != player)
        {
            const Vector2<float> at = object->GetPosition(kCenterAnchor);
            std::cout << "[ figures  ] avatar at (" << at.x << ", " << at.y << ")" << std::endl;
        }
    }
    for (int index = 0; index < kPeers; ++index)
    {
        EXPECT_EQ(peers[index].clientHeardAt, player->GetPosition(kCenterAnchor).x)
            << "peer " << peers[index].id << " last heard the client elsewhere";
    }
    // Each fault really happened, or the order above proves nothing.
    for (const LossyProxy::Direction direction :
         {LossyProxy::Direction::ToServer, LossyProxy::Direction::ToClient})
    {
        const LossyProxy::Counters counters = proxy->Count(direction);
        EXPECT_GT(counters.dropped, 0u);
        EXPECT_GT(counters.duplicated, 0u);
        EXPECT_GT(counters.reordered, 0u);
    }
    std::cout << "[ figures  ] everything settled after " << settledAt << " ms, " << frames
              << " frames; the client's player stands at x = "
              << player->GetPosition(kCenterAnchor).x << std::endl;
    std::cout << "[ figures  ] proxy " << proxy->Summary() << std::endl;
    // The client's own reports came back through the proxy: a round trip is
    // known. Loss is the share of those sent 1 to 6 s ago not back within 1 s.
    const std::uint32_t now = Platform::GetMilliseconds();
    EXPECT_NE(LinkQuality::Get().Ping(now), LinkQuality::kUnknown);
    std::cout << "[ figures  ] link: ping " << LinkQuality::Get().Ping(now) << " ms, loss "
              << LinkQuality::Get().Loss(now) << " per mille (65535: unknown)" << std::endl;
}
