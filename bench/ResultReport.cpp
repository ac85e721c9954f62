/*
 * Turns the results of all steps into text tables. Print collects the Server modes and player
 * counts that occur, then writes a table per mode and per floor, the CPU ratios and, where there
 * is something to summarise, the medians. The helpers search the same flat list of results again
 * for each table, matching steps by kind, player count and round. Steps with a problem appear in
 * the tables as not measured and stay out of ratios and medians.
 */
#include "ResultReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
std::string Title(RelayKind kind, const std::string& mode)
{
    switch (kind)
    {
    case RelayKind::Server:
        return "Server, " + mode;
    case RelayKind::PlainFloor:
        return "plain floor (recvfrom/sendto)";
    case RelayKind::BatchedFloor:
        return "batched floor (recvmmsg/sendmmsg)";
    }
    return "";
}

// Takes printf arguments, so their types have to match the format exactly. What goes beyond 255
// characters is cut off.
std::string Format(const char* format, ...)
{
    char line[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof(line), format, values);
    va_end(values);
    return line;
}

// Returns the first match, or null. The mode is not compared, which is enough for the floors, as
// they have none. The pointer leads into results and holds only as long as that vector is
// unchanged.
const StepResult* Find(const std::vector<StepResult>& results, RelayKind kind, int players,
                       int round)
{
    for (const StepResult& result : results)
    {
        if (result.kind == kind && result.players == players && result.round == round)
        {
            return &result;
        }
    }
    return nullptr;
}

// The Server's CPU per relay over the batched floor's of the same step; 0
// when there is none to compare with.
double OverBatchedFloor(const std::vector<StepResult>& results, const StepResult& server)
{
    const StepResult* floor = Find(results, RelayKind::BatchedFloor, server.players, server.round);
    // A floor that failed or has no CPU figure would give a meaningless ratio or a division by
    // zero.
    if (floor == nullptr || !floor->problem.empty() || floor->cpuMicrosecondsPerRelay <= 0.0)
    {
        return 0.0;
    }
    return server.cpuMicrosecondsPerRelay / floor->cpuMicrosecondsPerRelay;
}

// Works on its own copy, so sorting leaves the caller's order alone. An even count takes the mean
// of the middle two: 1, 3, 10 gives 3, and 1, 3, 10, 20 gives 6.5. No values give 0.
double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void PrintTable(std::ostream& out, const std::vector<StepResult>& results, RelayKind kind,
                const std::string& mode)
{
    out << "\n" << Title(kind, mode) << "\n";
    out << "     K round    expected    received  loss %   p50 ms   p99 ms  CPU µs/relay  RSS MiB"
           "  dropped in  dropped out\n";
    int largest = 0;
    // Remarks are gathered here and written below the table, so that they do not break up its
    // rows.
    std::string notes;
    for (const StepResult& result : results)
    {
        // Floors carry an empty mode, so the caller passes "" to select them.
        if (result.kind != kind || result.mode != mode)
        {
            continue;
        }
        if (!result.problem.empty())
        {
            out << Format("%6d %5d  not measured: %s\n", result.players, result.round,
                          result.problem.c_str());
            continue;
        }
        // The 64-bit counts are cast because %llu expects unsigned long long, whatever type
        // std::uint64_t is on the platform.
        out << Format(
            "%6d %5d %11llu %11llu %7.2f %8.3f %8.3f %13.2f %8.1f %11llu %12llu\n", result.players,
            result.round, static_cast<unsigned long long>(result.expected),
            static_cast<unsigned long long>(result.received), result.lossPercent,
            result.p50Milliseconds, result.p99Milliseconds, result.cpuMicrosecondsPerRelay,
            static_cast<double>(result.residentKilobytes) / 1024.0,
            static_cast<unsigned long long>(result.droppedAtRelay),
            static_cast<unsigned long long>(result.droppedAtPlayers));
        // One round that holds is enough for a player count to qualify, whatever its other rounds
        // or smaller counts did.
        if (result.Holds(ResultReport::kLatencyLimitMilliseconds) && result.players > largest)
        {
            largest = result.players;
        }
        if (!result.errorLine.empty())
        {
            // The error line is appended outside Format, so its own limit of 160 characters
            // applies and the line break is kept.
            notes += Format("  K = %d, round %d, standard error: ", result.players, result.round) +
                     result.errorLine.substr(0, 160) + "\n";
        }
        if (result.scrapes > 0 || result.failedScrapes > 0)
        {
            notes += Format("  K = %d, round %d: metrics scraped %d times, %d without answer\n",
                            result.players, result.round, result.scrapes, result.failedScrapes);
        }
    }
    out << notes;
    // The limit is written out in this text, so it has to change together with
    // kLatencyLimitMilliseconds.
    out << "largest K with zero loss and p99 < 5 ms: "
        << (largest > 0 ? std::to_string(largest) : std::string("none")) << "\n";
}

void PrintRatios(std::ostream& out, const std::vector<StepResult>& results)
{
    out << "\nCPU per relay, Server over each floor\n";
    out << "     K round mode             / plain  / batched\n";
    for (const StepResult& server : results)
    {
        if (server.kind != RelayKind::Server || !server.problem.empty())
        {
            continue;
        }
        std::string line =
            Format("%6d %5d %-14s", server.players, server.round, server.mode.c_str());
        // The order of the floors has to match the columns of the heading.
        for (RelayKind floor : {RelayKind::PlainFloor, RelayKind::BatchedFloor})
        {
            const StepResult* measured = Find(results, floor, server.players, server.round);
            if (measured == nullptr || !measured->problem.empty() ||
                measured->cpuMicrosecondsPerRelay <= 0.0)
            {
                // Ten characters wide, like the number it replaces, so that the next column stays
                // in line.
                line += "         -";
                continue;
            }
            // A Server at 3.0 µs against a floor at 1.5 µs shows 2.00.
            line += Format(" %9.2f",
                           server.cpuMicrosecondsPerRelay / measured->cpuMicrosecondsPerRelay);
        }
        out << line << "\n";
    }
}

// Per mode and player count, the medians over the rounds, and the batched
// floor's own for comparison.
void PrintMedians(std::ostream& out, const std::vector<StepResult>& results,
                  const std::vector<std::string>& modes, const std::vector<int>& players)
{
    out << "\nMedians over the rounds\n";
    out << "mode                K runs  loss %   p99 ms  CPU µs/relay  / batched floor\n";
    for (const int count : players)
    {
        for (const std::string& mode : modes)
        {
            // An empty mode stands for the batched floor here, which gets a row of its own beside
            // the Server's modes.
            const bool isFloor = mode.empty();
            std::vector<double> loss;
            std::vector<double> p99;
            std::vector<double> cpu;
            std::vector<double> ratio;
            for (const StepResult& result : results)
            {
                const bool wanted = isFloor
                                        ? result.kind == RelayKind::BatchedFloor
                                        : result.kind == RelayKind::Server && result.mode == mode;
                if (!wanted || result.players != count || !result.problem.empty())
                {
                    continue;
                }
                loss.push_back(result.lossPercent);
                p99.push_back(result.p99Milliseconds);
                cpu.push_back(result.cpuMicrosecondsPerRelay);
                const double over = isFloor ? 1.0 : OverBatchedFloor(results, result);
                // 0 means that there was no floor to compare with. Such a run is left out of the
                // ratio's median but still counts in the runs column.
                if (over > 0.0)
                {
                    ratio.push_back(over);
                }
            }
            // No step of this mode and count was measured, so there is no row.
            if (cpu.empty())
            {
                continue;
            }
            out << Format("%-16s %4d %4zu %7.2f %8.3f %13.2f %16.2f\n",
                          isFloor ? "batched floor" : mode.c_str(), count, cpu.size(), Median(loss),
                          Median(p99), Median(cpu), Median(ratio));
        }
    }
}
} // namespace

void ResultReport::Print(std::ostream& out, const std::vector<StepResult>& results)
{
    std::vector<std::string> modes;
    std::vector<int> players;
    int rounds = 0;
    for (const StepResult& result : results)
    {
        // Modes and player counts are kept in the order in which they first occur, and the tables
        // follow that order.
        if (result.kind == RelayKind::Server &&
            std::find(modes.begin(), modes.end(), result.mode) == modes.end())
        {
            modes.push_back(result.mode);
        }
        if (std::find(players.begin(), players.end(), result.players) == players.end())
        {
            players.push_back(result.players);
        }
        rounds = std::max(rounds, result.round);
    }
    for (const std::string& mode : modes)
    {
        PrintTable(out, results, RelayKind::Server, mode);
    }
    for (RelayKind floor : {RelayKind::PlainFloor, RelayKind::BatchedFloor})
    {
        // A floor that was not run gets no table at all.
        if (std::any_of(results.begin(), results.end(),
                        [floor](const StepResult& result) { return result.kind == floor; }))
        {
            PrintTable(out, results, floor, "");
        }
    }
    PrintRatios(out, results);
    // With a single round and a single mode the medians would only repeat the tables.
    if (rounds > 1 || modes.size() > 1)
    {
        // Added only after the tables are printed; earlier, the loop over the modes would print a
        // Server table for the empty mode.
        modes.push_back(""); // the batched floor's line
        PrintMedians(out, results, modes, players);
    }
}
