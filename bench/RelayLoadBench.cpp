// The relay under load: the real Server, then a bare relay done plainly and
// one done with batched system calls, each restarted for every player count,
// each fed by the same simulated players. The bare relays are the floor: what
// any relay costs on this machine, against which the Server's cost is read.
// Linux only: it reads /proc and starts its relays as processes.
#include "BatchedRelay.h"
#include "BenchFigures.h"
#include "LoadTiming.h"
#include "PlainRelay.h"
#include "ProgramPaths.h"
#include "RelayLoadOptions.h"
#include "RelayLoadStep.h"
#include "ResultReport.h"
#include "SimulatedPlayers.h"
#include "StepResult.h"
#include "WalkStep.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::chrono::microseconds Microseconds(double seconds)
{
    return std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1000000.0));
}
// Each K with nearness, then the same K with every report to everyone, a
// fresh Server for each.
int RunWalk(const RelayLoadOptions& options, const LoadTiming& timing)
{
    std::cout << "Relay by nearness: K players walking at " << WalkingPlayers::kSpeed
              << " units a second in an arena of " << options.arenaWidth << "x"
              << options.arenaHeight << ", each reporting its position "
              << WalkingPlayers::kReportsPerSecond << " times a second\n"
              << "Steps: " << options.warmUpSeconds << " s warm-up, " << options.measureSeconds
              << " s measured; Server: " << options.serverPath << " --quiet (built "
              << ZENTROFA_BUILD_TYPE << ")\n"
              << "Cores: " << std::thread::hardware_concurrency()
              << ", load average at start: " << LoadAverage() << std::endl;
    bool failed = false;
    for (int players : options.players)
    {
        for (const bool byNearness : {true, false})
        {
            WalkArea area;
            area.width = static_cast<float>(options.arenaWidth);
            area.height = static_cast<float>(options.arenaHeight);
            area.radius = static_cast<float>(options.nearby);
            area.relayByNearness = byNearness;
            const WalkResult result = WalkStep::Run(players, area, timing, options.serverPath);
            failed = failed || !result.problem.empty();
            result.Print(std::cout);
        }
    }
    std::cout << "Load average at end: " << LoadAverage() << std::endl;
    return failed ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    RelayLoadOptions options;
    options.serverPath = ProgramPaths::Server();
    std::string message;
    switch (RelayLoadOptions::Parse(argc, argv, options, message))
    {
    case RelayLoadOptions::Outcome::Help:
        std::cout << RelayLoadOptions::Usage();
        return 0;
    case RelayLoadOptions::Outcome::Error:
        std::cerr << message << std::endl;
        return 2;
    case RelayLoadOptions::Outcome::Floor:
        return options.floorKind == RelayKind::BatchedFloor ? BatchedRelay::Run(options.floorPort)
                                                            : PlainRelay::Run(options.floorPort);
    case RelayLoadOptions::Outcome::Run:
        break;
    }

    LoadTiming timing;
    timing.warmUp = Microseconds(options.warmUpSeconds);
    timing.measure = Microseconds(options.measureSeconds);
    if (options.walk)
    {
        return RunWalk(options, timing);
    }

    std::cout << "Relay load: K players on loopback, each greeting and then reporting its "
                 "position "
              << SimulatedPlayers::kReportsPerSecond << " times a second\n"
              << "Steps: " << options.warmUpSeconds << " s warm-up, " << options.measureSeconds
              << " s measured, a fresh relay each\n"
              << "Server: " << options.serverPath << " (built " << ZENTROFA_BUILD_TYPE
              << "), console and log to files; modes:";
    for (const ServerMode& mode : options.modes)
    {
        std::cout << " " << mode.Name();
    }
    std::cout << "; " << options.rounds << " round(s), alternating\n"
              << "Cores: " << std::thread::hardware_concurrency()
              << ", load average at start: " << LoadAverage() << "\n"
              << "CPU time is read from /proc in steps of 10 ms: where a step used little of "
                 "it (small K), CPU per relay is coarse"
              << std::endl;

    // Interleaved by player count and round, so that the modes and the
    // floors of one count meet the same load from whatever else runs on the
    // machine.
    std::vector<StepResult> results;
    bool failed = false;
    const auto record = [&](StepResult result, int round)
    {
        // A relay that would not start, that relayed nothing at all, or whose
        // metrics never answered, is broken rather than slow.
        failed = failed || !result.problem.empty() || result.received == 0 ||
                 (result.mode.find("metrics") != std::string::npos && result.scrapes == 0);
        result.round = round;
        results.push_back(std::move(result));
    };
    for (int players : options.players)
    {
        for (int round = 1; round <= options.rounds; ++round)
        {
            for (const ServerMode& mode : options.modes)
            {
                record(RelayLoadStep::Run(RelayKind::Server, players, timing, options.serverPath,
                                          mode),
                       round);
            }
            for (RelayKind floor : options.floors)
            {
                record(RelayLoadStep::Run(floor, players, timing, options.serverPath, ServerMode{}),
                       round);
            }
        }
        std::cerr << "K = " << players << " done" << std::endl;
    }

    ResultReport::Print(std::cout, results);
    std::cout << "\nLoad average at end: " << LoadAverage() << std::endl;
    return failed ? 1 : 0;
}
