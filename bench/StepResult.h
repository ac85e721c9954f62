#pragma once

#include "RelayKind.h"

#include <cstdint>
#include <string>

// One relay under one load, as the tables show it.
struct StepResult
{
    RelayKind kind = RelayKind::Server;
    // The Server's mode (ServerMode::Name); empty for a floor.
    std::string mode;
    int round = 0;
    int players = 0;
    // Empty when the step ran; otherwise why it did not, and nothing below
    // holds.
    std::string problem;

    // Each report is relayed to every player, its sender included.
    std::uint64_t expected = 0;
    std::uint64_t received = 0;
    double lossPercent = 0.0;
    double p50Milliseconds = 0.0;
    double p99Milliseconds = 0.0;
    // Over every copy the relay handed to the system: those received and
    // those dropped at the players' sockets.
    double cpuMicrosecondsPerRelay = 0.0;
    std::uint64_t residentKilobytes = 0;
    // Reports dropped at the relay's socket, relays at the players' sockets,
    // during the measurement and the drain.
    std::uint64_t droppedAtRelay = 0;
    std::uint64_t droppedAtPlayers = 0;
    // The first line the relay wrote on standard error, if any.
    std::string errorLine;
    // With metrics: the scrapes answered and those that were not.
    int scrapes = 0;
    int failedScrapes = 0;

    bool Holds(double p99LimitMilliseconds) const
    {
        return problem.empty() && expected > 0 && received >= expected &&
               p99Milliseconds < p99LimitMilliseconds;
    }
};
