// The link's figures from the client's own reports coming back: the ping is
// the lowest round trip of the last five seconds, the loss the share of the
// reports sent one to six seconds ago that did not come back within a second.
#include "Match/LinkQuality.h"
#include "Match/Match.h"
#include "Match/ScoreboardView.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/ReportExtension.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(LinkQuality, PingIsTheLowestRecentRoundTripAndLossTheShareNotBackInASecond)
{
    LinkQuality& link = LinkQuality::Get();
    link.Reset();
    EXPECT_EQ(link.Ping(0), LinkQuality::kUnknown);
    EXPECT_EQ(link.Loss(0), LinkQuality::kUnknown);

    // Ten reports 100 ms apart from t = 1000: the first five back after 30 ms,
    // the sixth after 1500 ms (too late), the seventh twice, the rest never.
    std::uint32_t counters[10] = {};
    for (int index = 0; index < 10; ++index)
    {
        counters[index] = link.Sent(1000 + 100 * static_cast<std::uint32_t>(index));
    }
    EXPECT_EQ(counters[0], 1u);
    EXPECT_EQ(counters[9], 10u);
    for (int index = 0; index < 5; ++index)
    {
        link.Echoed(counters[index], 1030 + 100 * static_cast<std::uint32_t>(index) + index);
    }
    link.Echoed(counters[5], 1500 + 1500);
    link.Echoed(counters[6], 1600 + 50);
    link.Echoed(counters[6], 1600 + 5);
    // Never sent: nothing to match.
    link.Echoed(99, 1700);

    EXPECT_EQ(link.Ping(3000), 30u);
    // At t = 3000 every report is 1.1 to 2 s old: 4 of 10 lost or late.
    EXPECT_EQ(link.Loss(3000), 400u);
    // Five seconds after the last echo the ping is no longer known; the loss
    // window has moved past the first reports.
    EXPECT_EQ(link.Ping(3000 + 5001), LinkQuality::kUnknown);
    // At t = 7450 only the reports sent from t = 1450 on count: the late
    // one, the one back in 50 ms and three never back.
    EXPECT_EQ(link.Loss(7450), 800u);
    link.Reset();
    EXPECT_EQ(link.Sent(0), 1u);
}

// Each other player's figures as its reports carry them, the newest counter
// winning; the scoreboard's line gives everyone's ping.
TEST(LinkQuality, OthersFiguresFollowTheirCountersAndTheBoardLineShowsEveryPing)
{
    Match& match = Match::Get();
    match.Reset();
    LinkQuality::Get().Reset();
    NetworkingComponentClient::clientID.store(0xA11CE);
    const std::uint64_t bo = 0xB0;
    const std::uint64_t cy = 0xC1;
    match.SetPresent(bo, "Bo", true);
    match.SetPresent(cy, "Cy", true);
    const auto link = [](std::uint32_t counter, std::uint16_t ping, std::uint16_t loss)
    {
        ReportExtension record;
        record.hasLink = true;
        record.linkCounter = counter;
        record.ping = ping;
        record.loss = loss;
        return record;
    };
    match.TakeRemoteRecord(bo, link(5, 12, 0), 0, 0);
    // Older than the last one taken: ignored.
    match.TakeRemoteRecord(bo, link(4, 900, 500), 0, 0);
    match.TakeRemoteRecord(cy, link(1, 7, 0), 0, 0);
    match.TakeRemoteRecord(cy, link(2, ReportExtension::kUnknown, ReportExtension::kUnknown), 0, 0);
    const std::string line = ScoreboardView::Describe(match.Board());
    EXPECT_NE(line.find("[Bo: 0 hits, hit 0, ping 12 ms]"), std::string::npos) << line;
    EXPECT_NE(line.find("[Cy: 0 hits, hit 0, ping ?]"), std::string::npos) << line;
    EXPECT_NE(line.find(" (you): 0 hits, hit 0, ping ?]"), std::string::npos) << line;
    // A player who leaves takes its figures along.
    match.SetPresent(bo, "", false);
    match.SetPresent(bo, "Bo", true);
    EXPECT_NE(ScoreboardView::Describe(match.Board()).find("[Bo: 0 hits, hit 0, ping ?]"),
              std::string::npos);
    match.Reset();
    NetworkingComponentClient::clientID.store(0);
}
