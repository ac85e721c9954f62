#pragma once

#include "Logs/ThreadStruct.h"
#include "Util/ProgramSettings.h"

#include <cstdint>
#include <string_view>

// What every fuzz target runs in: the program settings it asks for, a clock
// that moves only when the input says so, random numbers that repeat from
// input to input (the secure ones count 1, 2, 3... so inputs can name them), and the console
// streams kept in memory (the fuzzer would spend its time printing; the invariants read them). Logs
// go below the application-data folder, into one folder that every input reuses (XDG_DATA_HOME
// points it elsewhere). The one log of the process batches: its text waits in memory and reaches
// the file now and then, which the rotation sets aside at a limit small enough that the fuzzer
// reaches it every few hundred inputs.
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
    // What the console streams took since Reset; only the latest part of a
    // long input's output.
    static std::string_view Console();
    // The thread record every input runs on, with its batching log: kept for
    // the process, as a receive thread keeps its own for its life.
    static ThreadStruct& Thread();
};
