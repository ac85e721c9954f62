#include "Match/HitRule.h"
#include "Match/Match.h"
#include "Match/ScoreTable.h"
#include "Net/MessageType.h"
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Net/ReportOrder.h"
#include "Objects/RemoteMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// The hit rule: circles of 20 and 5 touch when their centres are closer than 25.
struct HitCase
{
    const char* name;
    Vector2<float> from;
    Vector2<float> to;
    bool hits;
};

class HitRuleCase : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(HitRuleCase, DecidesByTheWholePath)
{
    const Vector2<float> player(100.0f, 100.0f);
    EXPECT_EQ(HitRule::Touches(GetParam().from, GetParam().to, player), GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HitRuleCase,
    ::testing::Values(HitCase{"StandingInside", {110, 100}, {110, 100}, true},
                      HitCase{"JustApart", {125, 100}, {125, 100}, false},
                      HitCase{"JustTouching", {124.9f, 100}, {124.9f, 100}, true},
                      // A frame's step that jumps over the player still hits.
                      HitCase{"PassingThrough", {40, 100}, {160, 100}, true},
                      HitCase{"PassingBeside", {40, 126}, {160, 126}, false},
                      HitCase{"GrazingTheSide", {40, 124}, {160, 124}, true},
                      // A shot placed late, tested from its spawn point.
                      HitCase{"PlacedLateBeyond", {0, 100}, {400, 100}, true},
                      HitCase{"StoppingShort", {0, 100}, {70, 100}, false},
                      HitCase{"MovingAway", {130, 100}, {300, 100}, false}),
    [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST(ScoreTable, HitsScoredAreTheOthersCountsNamingThePlayer)
{
    ScoreTable table;
    const std::uint64_t ana = 1;
    const std::uint64_t bo = 2;
    const std::uint64_t cy = 3;
    table.TakeSlice(bo, {{ana, 2}, {cy, 1}});
    table.TakeSlice(cy, {{ana, 1}});
    // A later slice updates a row, and a table claiming a self-hit is ignored there.
    table.TakeSlice(bo, {{ana, 3}});
    table.TakeSlice(ana, {{ana, 5}});
    const std::vector<ScoreTable::Row> board = table.Board({bo, cy, ana, 4});
    ASSERT_EQ(board.size(), 4u);
    EXPECT_EQ(board[0].player, ana);
    EXPECT_EQ(board[0].hitsScored, 4u);
    EXPECT_EQ(board[0].timesHit, 0u);
    EXPECT_EQ(board[1].player, cy);
    EXPECT_EQ(board[1].hitsScored, 1u);
    EXPECT_EQ(board[1].timesHit, 1u);
    // A player without a table, or with no hits, shows zeros; fewer hits taken first.
    EXPECT_EQ(board[2].player, 4u);
    EXPECT_EQ(board[2].hitsScored, 0u);
    EXPECT_EQ(board[3].player, bo);
    EXPECT_EQ(board[3].timesHit, 4u);
}

TEST(ScoreTable, ADepartedVictimsTableStillCountsForItsShooter)
{
    ScoreTable table;
    table.TakeSlice(2, {{1, 1}});
    const std::vector<ScoreTable::Row> board = table.Board({1});
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].hitsScored, 1u);
}

// The interpolation over a table of report timings. A player walks right at
// 200 units a second; its reports leave every 16 ms on a clock 5 s ahead of
// the receiver's and take 10 ms plus the case's extra delay; frames come
// every 16 ms.
namespace
{
constexpr std::uint32_t kSenderAhead = 5000;
constexpr float kSpeed = 200.0f;

struct Sent
{
    std::uint32_t sendTime; // sender's clock, ms since the walk began
    double extraDelay;      // on top of the 10 ms transit
    bool lost;
    // A copy comes this long after the report (none at 0).
    double copyDelay;
    Vector2<float> position;
    Vector2<float> velocity;
    std::uint32_t respawns;
};

struct MotionCase
{
    const char* name;
    // From the report's index and send time, what happens to it.
    std::function<Sent(int index, std::uint32_t sendTime)> shape;
    int reports;
    // Largest error allowed against the true position at the drawn time,
    // while the player walks and reports keep coming.
    float maxError;
    // Reports without a record: placed by arrival, after the client's
    // message order has dropped the overtaken ones and the copies.
    bool plain = false;
};

Sent Walking(std::uint32_t sendTime)
{
    Sent sent{};
    sent.sendTime = sendTime;
    sent.position = Vector2<float>(kSpeed * static_cast<float>(sendTime) / 1000.0f, 0.0f);
    sent.velocity = Vector2<float>(kSpeed, 0.0f);
    return sent;
}

struct Drawn
{
    std::uint32_t frame;
    Vector2<float> position;
    double senderTime;
    bool correcting;
};

std::vector<Drawn> Play(const MotionCase& motionCase, RemoteMotion& motion, std::vector<Sent>& sent)
{
    struct Arrival
    {
        double at;
        Sent report;
        std::uint32_t number;
    };
    std::vector<Arrival> arrivals;
    for (int index = 0; index < motionCase.reports; ++index)
    {
        const Sent report = motionCase.shape(index, static_cast<std::uint32_t>(index) * 16u);
        sent.push_back(report);
        const std::uint32_t number = static_cast<std::uint32_t>(index) + 1u;
        if (!report.lost)
        {
            const double at = report.sendTime + 10.0 + report.extraDelay;
            arrivals.push_back({at, report, number});
            if (report.copyDelay > 0.0)
            {
                arrivals.push_back({at + report.copyDelay, report, number});
            }
        }
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
    ReportOrder order;
    std::vector<Drawn> drawn;
    const std::uint32_t end = static_cast<std::uint32_t>(motionCase.reports) * 16u + 600u;
    for (std::uint32_t frame = 0; frame < end; frame += 16)
    {
        for (const Arrival& arrival : arrivals)
        {
            if (arrival.at > frame - 16.0 && arrival.at <= frame)
            {
                RemoteMotion::Report report;
                report.position = arrival.report.position;
                if (motionCase.plain)
                {
                    if (!order.Take(1, arrival.number))
                    {
                        continue;
                    }
                }
                else
                {
                    report.velocity = arrival.report.velocity;
                    report.hasSendTime = true;
                    report.sendTime = arrival.report.sendTime + kSenderAhead;
                    report.hasRespawns = true;
                    report.respawns = arrival.report.respawns;
                }
                motion.Take(report, static_cast<std::uint32_t>(arrival.at));
            }
        }
        if (motion.HasReports())
        {
            const Vector2<float> position = motion.Sample(frame);
            // Without a record the drawn time is the local clock's, a
            // transit after the sender's.
            const double senderTime = motionCase.plain ? motion.DrawnSenderTime() - 10.0
                                                       : motion.DrawnSenderTime() - kSenderAhead;
            drawn.push_back({frame, position, senderTime, motion.IsCorrecting(frame)});
        }
    }
    return drawn;
}
} // namespace

class InterpolationCase : public ::testing::TestWithParam<MotionCase>
{
};

TEST_P(InterpolationCase, DrawsSmoothlyCloseToTheTruth)
{
    const MotionCase& motionCase = GetParam();
    RemoteMotion motion;
    std::vector<Sent> sent;
    const std::vector<Drawn> drawn = Play(motionCase, motion, sent);
    ASSERT_GT(drawn.size(), 10u);
    float lastReported = 0.0f;
    double lastSendTime = 0.0;
    for (const Sent& report : sent)
    {
        if (!report.lost)
        {
            lastReported = report.position.x;
            lastSendTime = report.sendTime;
        }
    }
    for (std::size_t index = 1; index < drawn.size(); ++index)
    {
        const Drawn& now = drawn[index];
        const Drawn& before = drawn[index - 1];
        EXPECT_GE(now.senderTime, before.senderTime) << now.frame;
        // Without a velocity there is nothing to go on along, so nothing to
        // bring back either: never a step back.
        if (!now.correcting || motionCase.plain)
        {
            EXPECT_GE(now.position.x, before.position.x - 1e-3f) << "backward at " << now.frame;
        }
        // The walk ends without a word: the avatar goes on 100 ms at most.
        EXPECT_LE(now.position.x, lastReported + kSpeed * 0.1f + 0.01f) << now.frame;
        if (now.senderTime > 50.0 && now.senderTime < lastSendTime - 50.0)
        {
            const float truth =
                std::min(kSpeed * static_cast<float>(now.senderTime) / 1000.0f, lastReported);
            EXPECT_NEAR(now.position.x, truth, motionCase.maxError) << now.frame;
        }
    }
    // The delay stays in its bounds; the drawn time is behind the newest.
    EXPECT_GE(motion.Delay(), RemoteMotion::kMinDelay);
    EXPECT_LE(motion.Delay(), RemoteMotion::kMaxDelay);
    // Then it holds: past the last report with a velocity, at it without.
    EXPECT_EQ(drawn.back().position.x, drawn[drawn.size() - 2].position.x);
    if (motionCase.plain)
    {
        EXPECT_EQ(drawn.back().position.x, lastReported);
    }
    else
    {
        EXPECT_GT(drawn.back().position.x, lastReported);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, InterpolationCase,
    ::testing::Values(MotionCase{"Steady", [](int, std::uint32_t time) { return Walking(time); },
                                 120, 0.5f},
                      MotionCase{"Jittered",
                                 [](int index, std::uint32_t time)
                                 {
                                     Sent sent = Walking(time);
                                     sent.extraDelay = (index * 37) % 41;
                                     return sent;
                                 },
                                 120, 0.5f},
                      MotionCase{"Lost",
                                 [](int index, std::uint32_t time)
                                 {
                                     Sent sent = Walking(time);
                                     sent.lost = index % 3 == 1 || (index > 40 && index < 44);
                                     return sent;
                                 },
                                 120, 0.5f},
                      MotionCase{"Reordered",
                                 [](int index, std::uint32_t time)
                                 {
                                     Sent sent = Walking(time);
                                     // Every fifth report is overtaken by the next two.
                                     sent.extraDelay = index % 5 == 0 ? 35.0 : 0.0;
                                     return sent;
                                 },
                                 120, 0.5f},
                      // Half-way the reports stop coming.
                      MotionCase{"Stopped",
                                 [](int index, std::uint32_t time)
                                 {
                                     Sent sent = Walking(time);
                                     sent.lost = index >= 60;
                                     return sent;
                                 },
                                 120, 0.5f},
                      // Far away on a server that relays by nearness: one
                      // report a second, then every one once near. Between
                      // two far reports the avatar holds or jumps ahead.
                      MotionCase{"FarThenNear",
                                 [](int index, std::uint32_t time)
                                 {
                                     Sent sent = Walking(time);
                                     sent.lost = index < 190 && index % 62 != 0;
                                     sent.extraDelay = index < 190 ? (index * 13) % 40 : 0.0;
                                     return sent;
                                 },
                                 300, kSpeed * 1.1f},
                      // Reports without a record through a bad network:
                      // jittered, every fifth overtaken by the next two, every
                      // seventh copied, two lost in a row now and then; the
                      // player stops, and says so 250 ms later.
                      MotionCase{"WithoutARecordReorderedAndCopied",
                                 [](int index, std::uint32_t time)
                                 {
                                     if (index >= 100)
                                     {
                                         Sent sent = Walking(99 * 16);
                                         sent.sendTime = time;
                                         sent.velocity = Vector2<float>();
                                         sent.lost = index != 115;
                                         return sent;
                                     }
                                     Sent sent = Walking(time);
                                     sent.extraDelay = index % 5 == 0 ? 35.0 : (index * 37) % 23;
                                     sent.copyDelay = index % 7 == 0 ? 20.0 : 0.0;
                                     sent.lost = index % 11 == 3 || index % 11 == 4;
                                     return sent;
                                 },
                                 120, 12.0f, true}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

TEST(Interpolation, ARespawnSnapsAndAStopThatWentTooFarIsBroughtBackQuickly)
{
    RemoteMotion motion;
    std::uint32_t frame = 0;
    auto report = [&motion](std::uint32_t sendTime, float x, float velocity, std::uint32_t respawns,
                            std::uint32_t arrival)
    {
        RemoteMotion::Report sent;
        sent.position = Vector2<float>(x, 0.0f);
        sent.velocity = Vector2<float>(velocity, 0.0f);
        sent.hasSendTime = true;
        sent.sendTime = sendTime;
        sent.hasRespawns = true;
        sent.respawns = respawns;
        motion.Take(sent, arrival);
    };
    for (std::uint32_t time = 0; time <= 480; time += 16, frame += 16)
    {
        report(time, 0.2f * static_cast<float>(time), kSpeed, 0, time + 10);
        motion.Sample(frame);
    }
    // The player stopped at 96 units; its last report before did not say
    // so, and the stop report comes 300 ms late: the avatar went on, held,
    // and comes back within 100 ms, without a backward step otherwise.
    for (; frame < 1000; frame += 16)
    {
        motion.Sample(frame);
    }
    const float overshoot = motion.Sample(frame).x;
    EXPECT_GT(overshoot, 96.0f);
    EXPECT_LE(overshoot, 96.0f + 20.0f + 0.01f);
    report(496, 96.0f, 0.0f, 0, frame);
    EXPECT_EQ(motion.Corrections(), 1u);
    std::uint32_t back = frame;
    while (std::fabs(motion.Sample(back).x - 96.0f) > 0.01f && back < frame + 300)
    {
        back += 16;
    }
    EXPECT_LE(back - frame, static_cast<std::uint32_t>(RemoteMotion::kCorrectionTime) + 16u);

    // Hit and back at the spawn centre: a new respawn count snaps, even for a
    // short way; the next frame draws it there.
    const std::size_t snaps = motion.Snaps();
    report(600, 100.0f, 0.0f, 1, back + 16);
    EXPECT_EQ(motion.Snaps(), snaps + 1);
    EXPECT_FLOAT_EQ(motion.Sample(back + 32).x, 100.0f);
}

TEST(Interpolation, ReportsWithoutARecordArePlacedByArrivalAndLongJumpsSnap)
{
    RemoteMotion motion;
    for (std::uint32_t time = 0; time <= 320; time += 16)
    {
        RemoteMotion::Report plain;
        plain.position = Vector2<float>(0.2f * static_cast<float>(time), 0.0f);
        motion.Take(plain, time);
    }
    // Arrival 320 ms at x 64, drawn a delay behind: between two reports.
    const float x = motion.Sample(330).x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 64.0f);
    EXPECT_NEAR(x, 0.2f * static_cast<float>(motion.DrawnSenderTime()), 0.5f);
    EXPECT_LT(motion.DrawnSenderTime(), 320.0);
    RemoteMotion::Report far;
    far.position = Vector2<float>(400.0f, 0.0f);
    motion.Take(far, 340);
    EXPECT_EQ(motion.Snaps(), 2u);
    EXPECT_FLOAT_EQ(motion.Sample(346).x, 400.0f);
}

// The sending rule for shots: each is repeated in every report for 250 ms
// and in at least 8 reports, however slow the frames, so that a third of
// the reports lost on the way cannot lose a shot; no more than 16 at once.
struct RepeatCase
{
    const char* name;
    std::uint32_t frameMilliseconds;
    // Frames the fire key is down, one shot each.
    int shots;
    // Reports that carry the first shot.
    std::uint32_t reportsOfFirst;
};

class ShotRepeatCase : public ::testing::TestWithParam<RepeatCase>
{
};

TEST_P(ShotRepeatCase, EveryShotGoesInEightReportsAtLeast)
{
    const RepeatCase& repeat = GetParam();
    Match& match = Match::Get();
    match.Reset();
    std::map<std::uint32_t, std::uint32_t> timesSent;
    std::uint32_t now = 1000;
    // Each frame: the report the frame owes first, then the frame's shot;
    // on until nothing is owed for a while.
    int idleFrames = 0;
    for (int frame = 0; idleFrames < 50; ++frame, now += repeat.frameMilliseconds)
    {
        if (match.WantsFrameReport(now))
        {
            Packet packet;
            packet.Init(1, MessageType::PlayerPosition, "Player position update", 0);
            match.FillReport(packet, now);
            ReportExtension record;
            ASSERT_EQ(ReportExtension::ReadFrom(packet, record), RecordReader::Result::Read);
            ASSERT_TRUE(record.hasShots);
            EXPECT_LE(record.shots.size(), ReportExtension::kMaxShots);
            // The newest shot is always in.
            EXPECT_EQ(record.shots.back().id,
                      static_cast<std::uint32_t>(std::min(frame, repeat.shots)));
            for (const ShotReport& shot : record.shots)
            {
                ++timesSent[shot.id];
            }
            idleFrames = 0;
        }
        else
        {
            ++idleFrames;
        }
        if (frame < repeat.shots)
        {
            match.RecordShot(Vector2<float>(120.0f, 100.0f), Vector2<float>(1.0f, 0.0f), now);
        }
    }
    ASSERT_EQ(timesSent.size(), static_cast<std::size_t>(repeat.shots));
    EXPECT_EQ(timesSent[1], repeat.reportsOfFirst);
    for (const auto& entry : timesSent)
    {
        EXPECT_GE(entry.second, Match::kRepeatReports) << "shot " << entry.first;
    }
    match.Reset();
}

INSTANTIATE_TEST_SUITE_P(Frames, ShotRepeatCase,
                         ::testing::Values(
                             // 250 ms of 16 ms frames is 15 reports.
                             RepeatCase{"Fast", 16, 1, 15},
                             // One or two reports in 250 ms: 8 all the same.
                             RepeatCase{"Slow", 100, 1, 8},
                             // Slower than 250 ms: the next frame's report alone, before.
                             RepeatCase{"Crawling", 400, 1, 8},
                             // A burst without cooldown: 16 at most in one report, the oldest
                             // left out first, yet each sent 8 times.
                             RepeatCase{"BurstFast", 16, 40, 15},
                             RepeatCase{"BurstSlow", 100, 40, 8}),
                         [](const ::testing::TestParamInfo<RepeatCase>& info)
                         { return info.param.name; });
