#include "Platform/PlatformClock.h"

// The multimedia timer header needs the base Windows declarations first.
#include <windows.h>

#include <timeapi.h>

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
    return static_cast<std::uint32_t>(timeGetTime());
}

void Platform::SetMillisecondClock(MillisecondClock clock)
{
    ReplacedClock() = std::move(clock);
}
