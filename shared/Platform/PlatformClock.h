#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

// The millisecond system timer the frame pacing reads. Tests replace it with a
// scripted clock so that frames replay exactly instead of sleeping.
namespace Platform
{
using MillisecondClock = std::function<std::uint32_t()>;

// Milliseconds of a monotonic clock; wraps around like a 32-bit counter.
std::uint32_t GetMilliseconds();

// An empty clock restores the system one. Not thread-safe: set it before use.
void SetMillisecondClock(MillisecondClock clock);

// The system's own timer, whatever clock is set; each system has one.
std::uint32_t SystemMilliseconds();

// The calendar time of the local time zone; false when the system has none
// for that time.
bool ToLocalTime(std::time_t time, std::tm& local);
// The calendar time in UTC; false when the system has none for that time.
bool ToUtcTime(std::time_t time, std::tm& utc);
} // namespace Platform
