// Stopping the real Server the ways an operator does: it ends at once with
// code 0 and has written every line of what it handled, console and log.
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kReceivedLine =
    "NetworkingComponentServer(): Message of size 1056 bytes received.\n";
const std::string kLoggedSize = "NetworkingComponent(): Message of size 1056 bytes received. \n";
// The line that ends a dump, not the tail of the banner's longer ones.
const std::string kDumpEnd = "\n=================== \n";

struct StopCase
{
    const char* name;
    TestProcess::StopSignal signal;
};

class ServerStopTest : public ::testing::TestWithParam<StopCase>
{
};
} // namespace

// Stopped in the middle of a burst, the server finishes the datagram in hand
// and writes out what it holds: whatever it took in shows in full, as a size
// line on the console and a size line and a whole dump in the log.
TEST_P(ServerStopTest, AStopInTheMiddleOfABurstEndsWithZeroAndLosesNoLine)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    UdpTestSocket player;
    const std::uint32_t entity = server.Greet(player, 5);
    ASSERT_NE(entity, 0u);
    constexpr int kReports = 2000;
    for (int number = 1; number <= kReports; ++number)
    {
        ASSERT_TRUE(server.Report(player, 5, static_cast<std::uint32_t>(number + 1), entity,
                                  static_cast<float>(number)));
        if (number == kReports / 2)
        {
            // Well under way: some of the burst handled, some still to come.
            ASSERT_TRUE(server.WaitForLine(kReceivedLine.substr(0, kReceivedLine.size() - 1), 10));
        }
    }

    EXPECT_EQ(server.Stop(GetParam().signal), "");
    const std::string out = server.Out();
    const std::string log = server.Log();
    const int received = CountOf(out, kReceivedLine);
    EXPECT_GE(received, 10);
    EXPECT_EQ(CountOf(log, kLoggedSize), received);
    EXPECT_EQ(CountOf(log, kDumpEnd), received);
    // Nothing cut short: both end on a whole line.
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(log.substr(log.size() - kDumpEnd.size()), kDumpEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ServerStopTest,
    ::testing::Values(StopCase{"Terminate", TestProcess::StopSignal::Terminate},
                      StopCase{"Interrupt", TestProcess::StopSignal::Interrupt}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
