/*
 * Reads the system's monotonic timer and converts calendar times into the caller's own record.
 */
#include "Platform/PlatformClock.h"

#include <time.h>

std::uint32_t Platform::SystemMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncation to 32 bits is intended: callers take unsigned differences.
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Differences survive the wrap: from 4294967290 to 10 is 16 milliseconds in unsigned 32-bit
    // arithmetic.
    return static_cast<std::uint32_t>(milliseconds);
}

bool Platform::ToLocalTime(std::time_t time, std::tm& local)
{
    return localtime_r(&time, &local) != nullptr;
}

bool Platform::ToUtcTime(std::time_t time, std::tm& utc)
{
    return gmtime_r(&time, &utc) != nullptr;
}
