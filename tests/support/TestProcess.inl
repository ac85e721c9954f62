#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

template <typename Condition> bool WaitUntil(Condition condition, int timeoutMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        const auto checked = Clock::now();
        if (condition())
        {
            return true;
        }
        const auto now = Clock::now();
        if (now >= deadline)
        {
            return condition();
        }
        const auto pause = std::clamp<Clock::duration>(
            3 * (now - checked), std::chrono::milliseconds(5), std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    }
}
