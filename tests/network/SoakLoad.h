#pragma once

#include <string>

// How long and how hard the soak runs. The test command's run is about a
// minute at a rate the sanitizer build holds; ZENTROFA_SOAK_SECONDS and
// ZENTROFA_SOAK_HZ ask for more, e.g. the full load of 60 reports a second.
struct SoakLoad
{
    static constexpr int kDefaultSeconds = 60;
    static constexpr int kDefaultHz = 10;
    // Shorter runs may end before every client has left and come back once.
    static constexpr int kShortestSeconds = 20;

    int seconds = kDefaultSeconds;
    // Reports a second of each client on the move.
    int hz = kDefaultHz;
    // Empty, or the line that names the variable with a bad value.
    std::string problem;

    static SoakLoad FromEnvironment();
};
