#pragma once

#include "RelayKind.h"
#include "ServerMode.h"

#include <cstdint>
#include <string>
#include <vector>

// RelayLoadBench's command line. The bench also runs its own bare relays:
// it starts itself again with --floor-relay, so that a floor is a process
// whose CPU time is read the same way as the Server's.
class RelayLoadOptions
{
public:
    enum class Outcome
    {
        Run,   // the benchmark
        Floor, // be the bare relay floorKind on floorPort until stopped
        Help,  // print Usage() on standard output, exit 0
        Error, // print the message on standard error, exit 2
    };

    std::vector<int> players = {1, 2, 4, 8, 16, 32, 48, 64};
    double warmUpSeconds = 1.0;
    double measureSeconds = 5.0;
    std::string serverPath;
    // The Server's modes, measured one after the other at each player count
    // and in each round, then the floors.
    std::vector<ServerMode> modes = {ServerMode{}};
    std::vector<RelayKind> floors = {RelayKind::PlainFloor, RelayKind::BatchedFloor};
    // Each player count's steps are run this many times over, alternating,
    // so that every mode meets the machine's load alike; the summary gives
    // the medians.
    int rounds = 1;

    // Players that walk in an arena instead: the Server with --nearby, then
    // with every report to everyone, at each K (--walk, --arena, --nearby).
    bool walk = false;
    std::uint32_t arenaWidth = 5000;
    std::uint32_t arenaHeight = 5000;
    std::uint32_t nearby = 600;

    RelayKind floorKind = RelayKind::PlainFloor;
    std::uint16_t floorPort = 0;

    // Reads arguments[1] to arguments[count - 1] over the defaults; on Error,
    // message holds the one line that names what is wrong.
    static Outcome Parse(int count, const char* const* arguments, RelayLoadOptions& options,
                         std::string& message);
    static std::string Usage();
};
