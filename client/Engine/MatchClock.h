#pragma once

#include <cstdint>

// The clock a match is played by, in milliseconds: the frame clock, unless a
// replay drives it with its own, the recording's time, which stands still
// while paused and runs at the replay's speed. Avatars are drawn, reports
// timed and shots placed by it. Read on any thread; driven by the main thread.
class MatchClock
{
public:
    static std::uint32_t Now();
    // Seconds of the match that pass in a second of the frame clock: 1, or
    // the replay's speed (0 while paused).
    static float Rate();
    // From now on the clock reads now, until the next call.
    static void Drive(std::uint32_t now, float rate);
    // Back to the frame clock.
    static void Release();
};
