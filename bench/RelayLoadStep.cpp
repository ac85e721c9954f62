/*
 * Measures one relay at one player count and returns the figures as a StepResult. The relay is
 * started first, then the players open their sockets and greet it, because RelayUsage needs the
 * relay's process id and the ports of both sides. SimulatedPlayers::Run calls back into
 * RelayUsage::Start as the measurement begins. Finish and the memory reading come before the relay
 * is stopped, while its process can still be read. A step that fails returns early with problem
 * set.
 */
#include "RelayLoadStep.h"

#include "HttpGet.h"
#include "MetricsScraper.h"
#include "ProcessUsage.h"
#include "RelayProgram.h"
#include "RelayUsage.h"
#include "SimulatedPlayers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kFirstPlayerID = 1;

// The value below which the given fraction of the latencies lie, in ms.
double Percentile(std::vector<std::uint32_t>& latencies, double fraction)
{
    if (latencies.empty())
    {
        return 0.0;
    }
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(latencies.size()));
    const auto at =
        latencies.begin() + static_cast<std::ptrdiff_t>(std::min(rank, latencies.size() - 1));
    std::nth_element(latencies.begin(), at, latencies.end());
    return static_cast<double>(*at) / 1000.0;
}
} // namespace

StepResult RelayLoadStep::Run(RelayKind kind, int players, const LoadTiming& timing,
                              const std::string& serverPath, const ServerMode& mode)
{
    StepResult result;
    result.kind = kind;
    result.players = players;
    const bool isServer = kind == RelayKind::Server;
    result.mode = isServer ? mode.Name() : "";

    std::vector<std::string> serverArguments;
    if (isServer && mode.quiet)
    {
        serverArguments.push_back("--quiet");
    }
    // Port 0 stands for no metrics: it leaves out both the argument and the scraper.
    const std::uint16_t metricsPort = isServer && mode.metrics ? FreeTcpPort() : 0;
    if (metricsPort != 0)
    {
        serverArguments.push_back("--metrics");
        serverArguments.push_back("127.0.0.1:" + std::to_string(metricsPort));
    }
    RelayProgram relay;
    if (!relay.Start(kind, serverPath, serverArguments, result.problem))
    {
        return result;
    }
    // Declared after the relay, so on an early return it is destroyed first, while the relay still
    // exists.
    std::unique_ptr<MetricsScraper> scraper;
    if (metricsPort != 0)
    {
        scraper = std::make_unique<MetricsScraper>(metricsPort);
    }
    SimulatedPlayers simulated(players, kFirstPlayerID);
    if (!simulated.Open(result.problem) || !simulated.Greet(relay.Address(), result.problem))
    {
        return result;
    }
    RelayUsage usage(relay.Pid(), {relay.Port()}, simulated.LocalPorts());
    LoadCounts counts = simulated.Run(relay.Address(), timing, [&] { usage.Start(); });
    const bool cpuRead = usage.Finish();
    ProcessUsage::ReadResidentKilobytes(relay.Pid(), result.residentKilobytes);
    result.droppedAtRelay = usage.DroppedAtRelay();
    result.droppedAtPlayers = usage.DroppedAtPlayers();
    if (scraper != nullptr)
    {
        result.scrapes = scraper->Answered();
        result.failedScrapes = scraper->Failed();
        scraper.reset();
    }
    relay.Stop();
    // Read after the stop, so that an error written while shutting down is seen too.
    result.errorLine = relay.FirstErrorLine();
    if (!cpuRead)
    {
        result.problem = "the relay ended during the step";
        return result;
    }

    // Each report is expected back once per player, its sender included: 600 reports among 10
    // players make 6000 copies.
    result.expected = counts.reportsSent * static_cast<std::uint64_t>(players);
    result.received = counts.relaysReceived;
    // The values are unsigned, so the difference is taken only when it is positive; this also
    // keeps a zero out of the divisor.
    if (result.expected > result.received)
    {
        result.lossPercent = 100.0 * static_cast<double>(result.expected - result.received) /
                             static_cast<double>(result.expected);
    }
    result.p50Milliseconds = Percentile(counts.latencies, 0.50);
    result.p99Milliseconds = Percentile(counts.latencies, 0.99);
    // Copies dropped at the players' sockets had already cost the relay its work, so they count
    // here: 6000 µs over 1000 received and 200 dropped is 5 µs per relay.
    const std::uint64_t relayed = result.received + result.droppedAtPlayers;
    if (relayed > 0)
    {
        result.cpuMicrosecondsPerRelay =
            static_cast<double>(usage.CpuMicroseconds()) / static_cast<double>(relayed);
    }
    return result;
}
