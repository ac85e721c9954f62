// A match relayed by nearness: the real Server with --nearby and two real
// ArenaClient programs on a private X server, driven with real keys. Both
// talk to the server through a proxy that loses nothing and tells the test
// every report the first player sent and every copy of it the second player
// was sent. The first walks far away from the second, who stands on the
// spawn point: the second hears of it about once a second and shows it on its
// minimap; then it walks back near, and the second gets its every report and
// draws it where it is.
#include "DesktopTools.h"
#include "LossyProxy.h"
#include "MatchView.h"
#include "Net/Packet.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr float kRadius = 300.0f;
constexpr float kArenaWidth = 3000.0f;
// Where the second player stands, never moving: the spawn point.
const Vector2<float> kSpawn(100.0f, 100.0f);
// Positions this close to the radius are left out of the counts: the server
// reckons with the position the second player last reported.
constexpr float kMargin = 10.0f;
// The minimap, over the window's pixels: 150 wide for the whole arena, its
// corner at (50, 50).
constexpr float kMinimapScale = 150.0f / kArenaWidth;
const sf::Vector2f kMinimapCorner(50.0f, 50.0f);
const sf::Color kRed(255, 0, 0, 255);

float DistanceToSpawn(const Vector2<float>& at)
{
    return std::hypot(at.x - kSpawn.x, at.y - kSpawn.y);
}

struct Seen
{
    Clock::time_point when;
    Vector2<float> at;
};

class NearbyMatchEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(server.Start({"--arena", "3000x1500", "--nearby", "300"}));
        ASSERT_TRUE(proxy.Start(server.Address(),
                                [this](LossyProxy::Direction direction, std::uint64_t clientID,
                                       const unsigned char* data, int length)
                                { Tap(direction, clientID, data, length); }));
        const std::uint64_t firstGreeter = StartClient(first, 0);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            firstID = firstGreeter;
        }
        const std::uint64_t secondGreeter = StartClient(second, 1920);
        const std::lock_guard<std::mutex> lock(mutex);
        secondID = secondGreeter;
    }

    void TearDown() override
    {
        DesktopTools::KeyUp("d");
        DesktopTools::KeyUp("q");
        for (RunningClient* client : {&first, &second})
        {
            EXPECT_EQ(client->Stop(), "");
        }
        proxy.Stop();
        EXPECT_EQ(server.Stop(), "");
    }

    // The program's window at x on the screen, welcomed; its client id, the
    // one the proxy saw greet last.
    std::uint64_t StartClient(RunningClient& client, int x)
    {
        EXPECT_TRUE(client.StartFor(proxy.Port()));
        EXPECT_TRUE(client.PlaceWindow(x)) << client.Err();
        EXPECT_TRUE(client.WaitForLog(RunningClient::kConnectedLogLine)) << client.Err();
        const std::lock_guard<std::mutex> lock(mutex);
        return lastGreeter;
    }

    void Tap(LossyProxy::Direction direction, std::uint64_t clientID, const unsigned char* data,
             int length)
    {
        if (length < Packet::kWireSize)
        {
            return;
        }
        Packet packet;
        packet.CopyFrom(data, Packet::kWireSize);
        const MessageType type = packet.GetHeader().messageType;
        const std::lock_guard<std::mutex> lock(mutex);
        if (direction == LossyProxy::Direction::ToServer && type == MessageType::Hello)
        {
            lastGreeter = clientID;
        }
        if (type != MessageType::PlayerPosition || firstID == 0)
        {
            return;
        }
        const Seen seen{Clock::now(), packet.GetBody().position};
        if (direction == LossyProxy::Direction::ToServer && clientID == firstID)
        {
            sentByFirst.push_back(seen);
        }
        else if (direction == LossyProxy::Direction::ToClient && clientID == secondID &&
                 packet.GetBody().playerUUID == firstID)
        {
            toSecond.push_back(seen);
        }
    }

    std::vector<Seen> SentByFirst()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return sentByFirst;
    }

    std::vector<Seen> ToSecond()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return toSecond;
    }

    // Holds the key in the first window until the first player has reported
    // a position that satisfies arrived; that position.
    Vector2<float> WalkFirstUntil(const char* key, bool (*arrived)(const Vector2<float>&))
    {
        EXPECT_TRUE(DesktopTools::Focus(first.Window()));
        EXPECT_TRUE(DesktopTools::KeyDown(key));
        Vector2<float> at;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                const std::vector<Seen> sent = SentByFirst();
                return !sent.empty() && arrived(at = sent.back().at);
            },
            RunningClient::kTimeout))
            << "the first player walked to (" << at.x << ", " << at.y << ")";
        EXPECT_TRUE(DesktopTools::KeyUp(key));
        return at;
    }

    // Where the second window shows the colour, within the box around the
    // pixel (half a side of reach); count 0 when nowhere there.
    static DesktopTools::ColorSpot FindAround(const sf::Image& image, const sf::Color& colour,
                                              const sf::Vector2f& centre, int reach)
    {
        DesktopTools::ColorSpot spot;
        const int left = std::max(0, static_cast<int>(centre.x) - reach);
        const int top = std::max(0, static_cast<int>(centre.y) - reach);
        const int right = std::min(static_cast<int>(image.getSize().x), left + 2 * reach);
        const int bottom = std::min(static_cast<int>(image.getSize().y), top + 2 * reach);
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                if (image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) == colour)
                {
                    spot.meanX += x;
                    spot.meanY += y;
                    ++spot.count;
                }
            }
        }
        if (spot.count > 0)
        {
            spot.meanX /= spot.count;
            spot.meanY /= spot.count;
        }
        return spot;
    }

    XvfbDisplay display{3840, 1080};
    RunningServer server;
    LossyProxy proxy{LossyProxy::BothWays(LossyProxy::Profile::Clean)};
    RunningClient first{"first"};
    RunningClient second{"second"};
    std::mutex mutex;
    // Set in SetUp, before the test reads them on its own thread.
    std::uint64_t firstID = 0;     // guarded by mutex in SetUp
    std::uint64_t secondID = 0;    // guarded by mutex in SetUp
    std::uint64_t lastGreeter = 0; // guarded by mutex
    std::vector<Seen> sentByFirst; // guarded by mutex
    std::vector<Seen> toSecond;    // guarded by mutex
};
} // namespace

TEST_F(NearbyMatchEndToEndTest, AFarPlayerShowsOnTheMinimapAndMovesAtFullRateOnceNear)
{
    ASSERT_NE(firstID, 0u);
    ASSERT_NE(secondID, 0u);
    ASSERT_NE(firstID, secondID);

    // Far: past the view's edge (500) as well as the radius.
    WalkFirstUntil("d", [](const Vector2<float>& at) { return at.x >= 1000.0f; });

    // The second player's minimap shows the first where its last copy put
    // it; its window shows no other red, the avatar being out of view.
    sf::Vector2f expected;
    DesktopTools::ColorSpot marker;
    const bool onMinimap = WaitUntil(
        [&]
        {
            const std::vector<Seen> copies = ToSecond();
            sf::Image image;
            if (copies.empty() || !DesktopTools::CaptureWindow(second.Window(), image))
            {
                return false;
            }
            const Vector2<float> last = copies.back().at;
            expected = sf::Vector2f(last.x, last.y) * kMinimapScale + kMinimapCorner;
            marker = DesktopTools::FindColor(image, kRed);
            // As the walk's end was judged: a frame moves a player by a
            // multiple of 0.2 units, so it can stop at x = 1000 exactly.
            return last.x >= 1000.0f && marker.count > 0 &&
                   std::abs(marker.meanX + 0.5 - expected.x) < 3.0 &&
                   std::abs(marker.meanY + 0.5 - expected.y) < 3.0;
        },
        RunningClient::kTimeout);
    EXPECT_TRUE(onMinimap) << "red at (" << marker.meanX << ", " << marker.meanY << "), "
                           << marker.count << " pixels; the marker expected around (" << expected.x
                           << ", " << expected.y << ")";

    // While it was far, the second player heard of it about once a second,
    // of the many reports it made: at most one a second and one more, over
    // the time from its first far report until now.
    const Clock::time_point farUntil = Clock::now();
    std::vector<Seen> sent = SentByFirst();
    std::vector<Seen> copies = ToSecond();
    const auto isFar = [](const Seen& seen)
    { return DistanceToSpawn(seen.at) > kRadius + kMargin; };
    std::size_t farSent = 0;
    Clock::time_point farSince = farUntil;
    for (const Seen& seen : sent)
    {
        if (isFar(seen))
        {
            farSince = std::min(farSince, seen.when);
            ++farSent;
        }
    }
    std::set<std::pair<float, float>> farCopies;
    std::size_t farCopyCount = 0;
    for (const Seen& seen : copies)
    {
        if (isFar(seen))
        {
            farCopies.insert({seen.at.x, seen.at.y});
            ++farCopyCount;
        }
    }
    const double farSeconds = std::chrono::duration<double>(farUntil - farSince).count();
    // A frame moves a player 8 units at most: the walk from the radius to
    // x = 1000 took dozens of reports.
    EXPECT_GE(farSent, 60u);
    EXPECT_GE(farCopies.size(), 2u) << "updated while it walked far";
    EXPECT_LE(static_cast<double>(farCopyCount), farSeconds + 2.0)
        << farCopyCount << " copies of " << farSent << " far reports in " << farSeconds << " s";

    // Back near, out of the minimap's corner of the world.
    const std::size_t sentBefore = SentByFirst().size();
    const std::size_t copiesBefore = ToSecond().size();
    const Vector2<float> stop =
        WalkFirstUntil("q", [](const Vector2<float>& at) { return at.x <= 260.0f; });
    ASSERT_LT(DistanceToSpawn(stop), kRadius - kMargin);

    // Every report it made near reached the second player, at once.
    const auto isNear = [](const Seen& seen)
    { return DistanceToSpawn(seen.at) < kRadius - kMargin; };
    std::set<std::pair<float, float>> nearSent;
    std::set<std::pair<float, float>> nearCopies;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            sent = SentByFirst();
            copies = ToSecond();
            nearSent.clear();
            nearCopies.clear();
            for (std::size_t index = sentBefore; index < sent.size(); ++index)
            {
                if (isNear(sent[index]))
                {
                    nearSent.insert({sent[index].at.x, sent[index].at.y});
                }
            }
            for (std::size_t index = copiesBefore; index < copies.size(); ++index)
            {
                if (isNear(copies[index]))
                {
                    nearCopies.insert({copies[index].at.x, copies[index].at.y});
                }
            }
            return nearCopies == nearSent;
        },
        RunningClient::kTimeout))
        << nearCopies.size() << " of the " << nearSent.size() << " near positions reached it";
    EXPECT_GE(nearSent.size(), 10u);

    // And its window draws the first player where it stopped, a few frames
    // after the key was let go. Where it stopped is its newest report: on a
    // busy machine the key's release may come a few reports after the walk
    // above ended.
    sf::Vector2f at;
    DesktopTools::ColorSpot avatar;
    const bool drawnThere = WaitUntil(
        [&]
        {
            at = WorldToWindowPixel(SentByFirst().back().at, kSpawn);
            sf::Image image;
            if (!DesktopTools::CaptureWindow(second.Window(), image))
            {
                return false;
            }
            avatar = FindAround(image, kRed, at, 80);
            return avatar.count > 0 && std::abs(avatar.meanX + 0.5 - at.x) < 2.0 &&
                   std::abs(avatar.meanY + 0.5 - at.y) < 2.0;
        },
        RunningClient::kTimeout);
    EXPECT_TRUE(drawnThere) << "red at (" << avatar.meanX << ", " << avatar.meanY << "), "
                            << avatar.count << " pixels; expected around (" << at.x << ", " << at.y
                            << ")";
}
