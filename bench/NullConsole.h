#pragma once

#include "Platform/PlatformFiles.h"

#include <fstream>
#include <iostream>
#include <streambuf>

// Sends the standard output stream to the null device for as long as it
// lives. The client writes a flushed console line for every socket it opens
// and every packet it sends or takes; a benchmark of those paths keeps each
// flush (one write to the device) but not a terminal's drawing, which would
// measure the terminal. Make it before any thread that writes starts, and
// let it go after they end: the stream's buffer is swapped unguarded.
class NullConsole
{
public:
    NullConsole() : device(Platform::kNullDevice), saved(std::cout.rdbuf(device.rdbuf())) {}
    ~NullConsole() { std::cout.rdbuf(saved); }
    NullConsole(const NullConsole&) = delete;
    NullConsole& operator=(const NullConsole&) = delete;

private:
    std::ofstream device;
    std::streambuf* saved;
};
