#pragma once

#include "LoadTiming.h"
#include "WalkingPlayers.h"

#include <cstdint>
#include <ostream>
#include <string>

// One step of the walking benchmark: a fresh Server in the arena (with
// --nearby when the area asks for it, --quiet either way), K walking players,
// the Server's CPU time and the drops read around the measurement.
struct WalkResult
{
    int players = 0;
    WalkArea area;
    // Empty when the step ran; otherwise why it did not.
    std::string problem;
    double lossPercent = 0.0;
    // From the report's send to the copy's arrival at the player's socket.
    double nearP99Milliseconds = 0.0;
    // The same up to when the players' thread read the copy: the
    // difference is the benchmark's own delay.
    double nearReadP99Milliseconds = 0.0;
    double sendLagP99Milliseconds = 0.0;
    std::uint64_t reportsSkipped = 0;
    double farIntervalP99Milliseconds = 0.0;
    double copiesPerSecond = 0.0;
    double cpuMicrosecondsPerCopy = 0.0;
    std::uint64_t droppedAtRelay = 0;
    std::uint64_t droppedAtPlayers = 0;

    // "nearby K=256 R=600 arena=5000x5000: loss 0.00%, ..." or, for every
    // report to everyone, "everyone K=256 arena=5000x5000: ...".
    void Print(std::ostream& out) const;
};

class WalkStep
{
public:
    static WalkResult Run(int players, const WalkArea& area, const LoadTiming& timing,
                          const std::string& serverPath);
};
