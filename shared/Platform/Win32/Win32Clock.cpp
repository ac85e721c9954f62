#include "Platform/PlatformClock.h"

// The multimedia timer header needs the base Windows declarations first.
#include <windows.h>

#include <timeapi.h>

std::uint32_t Platform::SystemMilliseconds()
{
    return static_cast<std::uint32_t>(timeGetTime());
}

bool Platform::ToLocalTime(std::time_t time, std::tm& local)
{
    // The C runtime's reentrant form; its arguments are the other way round.
    return localtime_s(&local, &time) == 0;
}

bool Platform::ToUtcTime(std::time_t time, std::tm& utc)
{
    return gmtime_s(&utc, &time) == 0;
}
