// The grid and the far sweep on their own: the grid finds exactly what a
// look at every player finds, wherever the players stand; the sweep gives
// each sender one turn a period, never sooner, the senders spread out.
#include "Relay/NearbyGrid.h"
#include "Relay/FarSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace
{
std::vector<std::uint64_t> Sorted(std::vector<std::uint64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

// Players placed, moved and removed at random, some outside the arena, some
// at no finite point; queries of every size, centred inside and outside.
TEST(NearbyGridTest, FindsWhatALookAtEveryPlayerFinds)
{
    constexpr float kWidth = 5000.0f;
    constexpr float kHeight = 3000.0f;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-1000.0f, kWidth + 1000.0f);
    std::uniform_real_distribution<float> y(-1000.0f, kHeight + 1000.0f);
    std::uniform_real_distribution<float> radius(0.0f, 2500.0f);
    std::uniform_int_distribution<std::uint64_t> id(1, 200);
    const float kNowhere = std::numeric_limits<float>::quiet_NaN();

    for (const float cellSize : {100.0f, 600.0f, 10.0f})
    {
        SCOPED_TRACE(cellSize);
        NearbyGrid grid(cellSize, kWidth, kHeight);
        std::map<std::uint64_t, Vector2<float>> truth;
        for (int step = 0; step < 1500; ++step)
        {
            const std::uint64_t who = id(random);
            switch (step % 7)
            {
            case 0:
                grid.Remove(who);
                truth.erase(who);
                break;
            case 1:
                grid.Place(who, Vector2<float>(kNowhere, 10.0f));
                truth.erase(who);
                break;
            default:
            {
                const Vector2<float> at(x(random), y(random));
                grid.Place(who, at);
                truth[who] = at;
            }
            }
            const Vector2<float> centre(x(random), y(random));
            const float reach = radius(random);
            std::vector<std::uint64_t> expected;
            for (const auto& [member, at] : truth)
            {
                if (std::hypot(static_cast<double>(at.x) - centre.x,
                               static_cast<double>(at.y) - centre.y) <= reach)
                {
                    expected.push_back(member);
                }
            }
            std::vector<std::uint64_t> found;
            grid.CollectWithin(centre, reach, found);
            ASSERT_EQ(Sorted(found), expected) << "step " << step;
            ASSERT_EQ(grid.Size(), truth.size());
        }
    }
}

TEST(NearbyGridTest, TheBoundaryIsNearAndNothingIsNearAPointThatIsNotFinite)
{
    NearbyGrid grid(600.0f, 5000.0f, 5000.0f);
    grid.Place(1, Vector2<float>(1000.0f, 1000.0f));
    grid.Place(2, Vector2<float>(1600.0f, 1000.0f));
    grid.Place(3, Vector2<float>(1000.0f, 1600.5f));
    std::vector<std::uint64_t> found;
    grid.CollectWithin(Vector2<float>(1000.0f, 1000.0f), 600.0f, found);
    EXPECT_EQ(Sorted(found), (std::vector<std::uint64_t>{1, 2}));
    found.clear();
    grid.CollectWithin(Vector2<float>(std::numeric_limits<float>::infinity(), 0.0f), 1e9f, found);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(NearbyGrid::Within(Vector2<float>(std::numeric_limits<float>::quiet_NaN(), 0.0f),
                                    Vector2<float>(0.0f, 0.0f), 1e9f));
}

// The clock starts just before its wrap-around and steps by 1 ms.
TEST(FarSweepTest, OneTurnAPeriodForEachSenderNeverSoonerAndSpreadOut)
{
    constexpr int kSenders = 100;
    constexpr std::uint32_t kStart = 0xFFFFFE00u;
    FarSweep sweep;
    for (std::uint64_t id = 1; id <= kSenders; ++id)
    {
        sweep.Schedule(id, kStart);
    }
    std::map<std::uint64_t, std::vector<std::uint32_t>> turns;
    std::map<std::uint32_t, int> perTenMilliseconds;
    std::vector<std::uint64_t> due;
    for (std::uint32_t elapsed = 0; elapsed <= 5000; ++elapsed)
    {
        if (elapsed == 2500)
        {
            sweep.Forget(7);
            // Already scheduled: no second turn.
            sweep.Schedule(8, kStart + elapsed);
        }
        due.clear();
        sweep.TakeDue(kStart + elapsed, due);
        for (const std::uint64_t id : due)
        {
            turns[id].push_back(elapsed);
            if (elapsed < FarSweep::kPeriodMilliseconds)
            {
                ++perTenMilliseconds[elapsed / 10];
            }
        }
    }
    ASSERT_EQ(turns.size(), static_cast<std::size_t>(kSenders));
    for (const auto& [id, times] : turns)
    {
        SCOPED_TRACE(id);
        EXPECT_LT(times.front(), FarSweep::kPeriodMilliseconds);
        for (std::size_t index = 1; index < times.size(); ++index)
        {
            EXPECT_EQ(times[index] - times[index - 1], FarSweep::kPeriodMilliseconds);
        }
        EXPECT_EQ(times.back() > 2500, id != 7);
    }
    for (const auto& [slot, count] : perTenMilliseconds)
    {
        EXPECT_LE(count, 3) << "at " << slot * 10 << " ms";
    }
}

// A turn taken late (the thread slept) moves the next one: never two turns
// less than a period apart.
TEST(FarSweepTest, ALateTurnMovesTheNextOneLater)
{
    FarSweep sweep;
    sweep.Schedule(1, 0);
    std::vector<std::uint64_t> due;
    sweep.TakeDue(0, due);
    ASSERT_EQ(due.size(), 1u);
    due.clear();
    sweep.TakeDue(1300, due);
    ASSERT_EQ(due.size(), 1u);
    due.clear();
    sweep.TakeDue(2299, due);
    EXPECT_TRUE(due.empty());
    sweep.TakeDue(2300, due);
    EXPECT_EQ(due.size(), 1u);
}

// Every turn came due while the thread was away: they leave a few a look,
// not in one burst of every sender's far copies, and the next period finds
// them still apart instead of due together again.
TEST(FarSweepTest, TurnsDueTogetherLeaveOverSeveralLooksAndStayApart)
{
    constexpr int kSenders = 256;
    // However long since the last look.
    const std::size_t perLook = FarSweep::TurnsPerLook(kSenders, 1000000);
    ASSERT_LT(perLook, static_cast<std::size_t>(kSenders) / 10);
    FarSweep sweep;
    for (std::uint64_t id = 1; id <= kSenders; ++id)
    {
        sweep.Schedule(id, 0);
    }
    std::map<std::uint64_t, std::vector<std::uint32_t>> turns;
    std::vector<std::uint64_t> due;
    std::size_t mostInOneLook = 0;
    // Away for 1.5 periods, then looking every millisecond.
    for (std::uint32_t now = 1500; now <= 4500; ++now)
    {
        due.clear();
        sweep.TakeDue(now, due);
        mostInOneLook = std::max(mostInOneLook, due.size());
        for (const std::uint64_t id : due)
        {
            turns[id].push_back(now);
        }
    }
    EXPECT_LE(mostInOneLook, perLook);
    ASSERT_EQ(turns.size(), static_cast<std::size_t>(kSenders));
    for (const auto& [id, times] : turns)
    {
        SCOPED_TRACE(id);
        // Caught up within a fifth of a period, then one turn a period, a
        // few looks late at most while the caught-up turns come due again.
        EXPECT_LT(times.front(), 1500u + FarSweep::kPeriodMilliseconds / 5);
        ASSERT_GE(times.size(), 3u);
        for (std::size_t index = 1; index < times.size(); ++index)
        {
            EXPECT_GE(times[index] - times[index - 1], FarSweep::kPeriodMilliseconds);
            EXPECT_LE(times[index] - times[index - 1], FarSweep::kPeriodMilliseconds + 10);
        }
    }
}

// Looks that come seldom (a busy thread's wake-ups 10 ms apart) still take
// every turn in time: the spread allows for the time since the last look.
TEST(FarSweepTest, SeldomLooksKeepUpWithTheTurns)
{
    constexpr int kSenders = 256;
    constexpr std::uint32_t kLookEvery = 10;
    FarSweep sweep;
    for (std::uint64_t id = 1; id <= kSenders; ++id)
    {
        sweep.Schedule(id, 0);
    }
    std::map<std::uint64_t, std::vector<std::uint32_t>> turns;
    std::vector<std::uint64_t> due;
    for (std::uint32_t now = kLookEvery; now <= 5000; now += kLookEvery)
    {
        due.clear();
        sweep.TakeDue(now, due);
        for (const std::uint64_t id : due)
        {
            turns[id].push_back(now);
        }
    }
    ASSERT_EQ(turns.size(), static_cast<std::size_t>(kSenders));
    for (const auto& [id, times] : turns)
    {
        SCOPED_TRACE(id);
        ASSERT_GE(times.size(), 4u);
        for (std::size_t index = 1; index < times.size(); ++index)
        {
            EXPECT_GE(times[index] - times[index - 1], FarSweep::kPeriodMilliseconds);
            EXPECT_LE(times[index] - times[index - 1],
                      FarSweep::kPeriodMilliseconds + 2 * kLookEvery);
        }
    }
}
