#include "ResultReport.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
const RelayKind kKinds[] = {RelayKind::Server, RelayKind::PlainFloor, RelayKind::BatchedFloor};

std::string Title(RelayKind kind)
{
    switch (kind)
    {
    case RelayKind::Server:
        return "Server";
    case RelayKind::PlainFloor:
        return "plain floor (recvfrom/sendto)";
    case RelayKind::BatchedFloor:
        return "batched floor (recvmmsg/sendmmsg)";
    }
    return "";
}

std::string Format(const char* format, ...)
{
    char line[256];
    va_list values;
    va_start(values, format);
    std::vsnprintf(line, sizeof(line), format, values);
    va_end(values);
    return line;
}

const StepResult* Find(const std::vector<StepResult>& results, RelayKind kind, int players)
{
    for (const StepResult& result : results)
    {
        if (result.kind == kind && result.players == players)
        {
            return &result;
        }
    }
    return nullptr;
}

void PrintTable(std::ostream& out, const std::vector<StepResult>& results, RelayKind kind)
{
    out << "\n" << Title(kind) << "\n";
    out << "     K    expected    received  loss %   p50 ms   p99 ms  CPU µs/relay  RSS MiB"
           "  dropped in  dropped out\n";
    int largest = 0;
    bool any = false;
    std::string notes;
    for (const StepResult& result : results)
    {
        if (result.kind != kind)
        {
            continue;
        }
        any = true;
        if (!result.problem.empty())
        {
            out << Format("%6d  not measured: %s\n", result.players, result.problem.c_str());
            continue;
        }
        out << Format("%6d %11llu %11llu %7.2f %8.3f %8.3f %13.2f %8.1f %11llu %12llu\n",
                      result.players, static_cast<unsigned long long>(result.expected),
                      static_cast<unsigned long long>(result.received), result.lossPercent,
                      result.p50Milliseconds, result.p99Milliseconds,
                      result.cpuMicrosecondsPerRelay,
                      static_cast<double>(result.residentKilobytes) / 1024.0,
                      static_cast<unsigned long long>(result.droppedAtRelay),
                      static_cast<unsigned long long>(result.droppedAtPlayers));
        if (result.Holds(ResultReport::kLatencyLimitMilliseconds) && result.players > largest)
        {
            largest = result.players;
        }
        if (!result.errorLine.empty())
        {
            notes += Format("  K = %d, standard error: ", result.players) +
                     result.errorLine.substr(0, 160) + "\n";
        }
    }
    if (!any)
    {
        return;
    }
    out << notes;
    out << "largest K with zero loss and p99 < 5 ms: "
        << (largest > 0 ? std::to_string(largest) : std::string("none")) << "\n";
}

void PrintRatios(std::ostream& out, const std::vector<StepResult>& results)
{
    out << "\nCPU per relay, Server over each floor\n";
    out << "     K   / plain  / batched\n";
    for (const StepResult& server : results)
    {
        if (server.kind != RelayKind::Server || !server.problem.empty())
        {
            continue;
        }
        std::string line = Format("%6d", server.players);
        for (RelayKind floor : {RelayKind::PlainFloor, RelayKind::BatchedFloor})
        {
            const StepResult* measured = Find(results, floor, server.players);
            if (measured == nullptr || !measured->problem.empty() ||
                measured->cpuMicrosecondsPerRelay <= 0.0)
            {
                line += "         -";
                continue;
            }
            line += Format(" %9.2f",
                           server.cpuMicrosecondsPerRelay / measured->cpuMicrosecondsPerRelay);
        }
        out << line << "\n";
    }
}
} // namespace

void ResultReport::Print(std::ostream& out, const std::vector<StepResult>& results)
{
    for (RelayKind kind : kKinds)
    {
        PrintTable(out, results, kind);
    }
    PrintRatios(out, results);
}
