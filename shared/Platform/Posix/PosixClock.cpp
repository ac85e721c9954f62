#include "Platform/PlatformClock.h"

#include <time.h>

#include <utility>

namespace
{
Platform::MillisecondClock& ReplacedClock()
{
    static Platform::MillisecondClock clock;
    return clock;
}
} // namespace

std::uint32_t Platform::GetMilliseconds()
{
    if (ReplacedClock())
    {
        return ReplacedClock()();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is intended: callers take unsigned differences.
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);
}

void Platform::SetMillisecondClock(MillisecondClock clock)
{
    ReplacedClock() = std::move(clock);
}
