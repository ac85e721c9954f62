#pragma once

#include "ProgramSettings.h"

#include <cstdint>

// What every fuzz target runs in: the program settings it asks for, a clock
// that moves only when the input says so, random numbers that repeat from
// input to input, and the console streams silenced (the fuzzer would spend
// its time printing). Logs go below the application-data folder, into one
// folder that every input reuses (XDG_DATA_HOME points it elsewhere).
class FuzzEnvironment
{
public:
    static constexpr std::uint32_t kStartTime = 1000000;

    // Once per process.
    static void Start(ProgramSettings settings);
    // Before every input: the clock back at its start, the random numbers and
    // the message counter as they were for the first input.
    static void Reset();
    static void Advance(std::uint32_t milliseconds);
    static std::uint32_t Now();
};
