#include "WalkStep.h"

#include "BenchFigures.h"
#include "RelayProgram.h"
#include "RelayUsage.h"

#include <iomanip>
#include <vector>

namespace
{
constexpr std::uint64_t kFirstPlayerID = 1;

std::string Whole(float value)
{
    return std::to_string(static_cast<long>(value));
}
} // namespace

void WalkResult::Print(std::ostream& out) const
{
    const std::string arena = Whole(area.width) + "x" + Whole(area.height);
    out << (area.relayByNearness ? "nearby" : "everyone") << " K=" << players;
    if (area.relayByNearness)
    {
        out << " R=" << Whole(area.radius);
    }
    out << " arena=" << arena << ": ";
    if (!problem.empty())
    {
        out << "failed: " << problem << std::endl;
        return;
    }
    out << std::fixed << std::setprecision(2) << "loss " << lossPercent << "%, near p99 "
        << nearP99Milliseconds << " ms, far interval p99 " << std::setprecision(0)
        << farIntervalP99Milliseconds << " ms, copies/s " << copiesPerSecond << std::setprecision(2)
        << ", cpu us/copy " << cpuMicrosecondsPerCopy << " (dropped in " << droppedAtRelay
        << ", out " << droppedAtPlayers << ", near p99 as read " << nearReadP99Milliseconds
        << " ms, send lag p99 " << sendLagP99Milliseconds << " ms, late reports not sent "
        << reportsSkipped << ")" << std::endl;
}

WalkResult WalkStep::Run(int players, const WalkArea& area, const LoadTiming& timing,
                         const std::string& serverPath)
{
    WalkResult result;
    result.players = players;
    result.area = area;

    // One address brings every player: the per-address limits must let it.
    std::vector<std::string> arguments = {
        "--quiet",       "--arena",    Whole(area.width) + "x" + Whole(area.height),
        "--max-clients", "1000",       "--ip-burst",
        "1000",          "--ip-share", "1000"};
    if (area.relayByNearness)
    {
        arguments.push_back("--nearby");
        arguments.push_back(Whole(area.radius));
    }
    RelayProgram relay;
    if (!relay.Start(RelayKind::Server, serverPath, arguments, result.problem))
    {
        return result;
    }
    WalkingPlayers walking(players, kFirstPlayerID, area);
    if (!walking.Open(result.problem) || !walking.Greet(relay.Address(), result.problem))
    {
        return result;
    }
    RelayUsage usage(relay.Pid(), {relay.Port()}, walking.LocalPorts());
    WalkCounts counts = walking.Run(relay.Address(), timing, [&] { usage.Start(); });
    const bool cpuRead = usage.Finish();
    result.droppedAtRelay = usage.DroppedAtRelay();
    result.droppedAtPlayers = usage.DroppedAtPlayers();
    relay.Stop();
    if (!cpuRead)
    {
        result.problem = "the Server ended during the step";
        return result;
    }
    if (counts.owed > counts.owedReceived)
    {
        result.lossPercent = 100.0 * static_cast<double>(counts.owed - counts.owedReceived) /
                             static_cast<double>(counts.owed);
    }
    result.nearP99Milliseconds = Percentile(counts.nearLatencies, 0.99) / 1000.0;
    result.nearReadP99Milliseconds = Percentile(counts.nearReadLatencies, 0.99) / 1000.0;
    result.sendLagP99Milliseconds = Percentile(counts.sendLags, 0.99) / 1000.0;
    result.reportsSkipped = counts.reportsSkipped;
    result.farIntervalP99Milliseconds = Percentile(counts.farIntervals, 0.99) / 1000.0;
    const double measured = static_cast<double>(timing.measure.count()) / 1e6;
    result.copiesPerSecond = static_cast<double>(counts.copiesMeasured) / measured;
    const std::uint64_t handled = counts.copiesInStep + result.droppedAtPlayers;
    if (handled > 0)
    {
        result.cpuMicrosecondsPerCopy =
            static_cast<double>(usage.CpuMicroseconds()) / static_cast<double>(handled);
    }
    return result;
}
