#pragma once

#include "StepResult.h"

#include <ostream>
#include <vector>

// The benchmark's output: one table per relay, the largest player count each
// holds with no loss and a p99 under 5 ms, and the Server's CPU time per relay
// over each floor's at every player count.
class ResultReport
{
public:
    static constexpr double kLatencyLimitMilliseconds = 5.0;

    static void Print(std::ostream& out, const std::vector<StepResult>& results);
};
