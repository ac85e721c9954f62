#pragma once

#include <cstdint>

// Message numbers are 32-bit counters that wrap around: a is newer than b
// when it lies less than half the number space ahead of b.
inline bool IsNewer(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) > 0;
}
