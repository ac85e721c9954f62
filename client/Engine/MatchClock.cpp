/*
 * Answers from the platform clock at rate 1 until Drive stores a time and rate, then from those
 * until Release.
 */
#include "Engine/MatchClock.h"

#include "Platform/PlatformClock.h"

#include <atomic>

namespace
{
std::atomic<bool> isDriven{false};
std::atomic<std::uint32_t> drivenNow{0};
std::atomic<float> drivenRate{1.0f};
} // namespace

std::uint32_t MatchClock::Now()
{
    return isDriven.load() ? drivenNow.load() : Platform::GetMilliseconds();
}

float MatchClock::Rate()
{
    return isDriven.load() ? drivenRate.load() : 1.0f;
}

void MatchClock::Drive(std::uint32_t now, float rate)
{
    drivenNow.store(now);
    drivenRate.store(rate);
    // Set last, so a thread that sees the flag also finds the values stored above.
    isDriven.store(true);
}

void MatchClock::Release()
{
    isDriven.store(false);
    drivenRate.store(1.0f);
}
