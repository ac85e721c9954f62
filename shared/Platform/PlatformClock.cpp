/*
 * Answers from the replacement clock when one is set, otherwise from the system's; the
 * function-local static holding it starts out empty.
 */
#include "Platform/PlatformClock.h"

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
    return SystemMilliseconds();
}

void Platform::SetMillisecondClock(MillisecondClock clock)
{
    ReplacedClock() = std::move(clock);
}
