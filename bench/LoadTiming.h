#pragma once

#include <chrono>

// One step's phases: reports start at once and go on through the warm-up and
// the measurement; then the players only listen for the drain, so that
// relays of the last reports still arrive.
struct LoadTiming
{
    std::chrono::microseconds warmUp{1000000};
    std::chrono::microseconds measure{5000000};
    std::chrono::microseconds drain{500000};
};
