/*
 * Admits a request only when both its source's token bucket and the common one hold a whole token.
 * Take refills the two buckets from the time passed, so no timer is needed, and makes a bucket for
 * an unknown source. When the table is full it first sweeps out the sources whose buckets are full
 * again.
 */
#include "Relay/InfoRequestLimits.h"

#include <algorithm>

namespace
{
constexpr std::uint32_t kSweepEveryMilliseconds = 100;
} // namespace

InfoRequestLimits::InfoRequestLimits()
{
    inAll.tokens = kBurstInAll;
}

bool InfoRequestLimits::Take(std::uint32_t ip, std::uint32_t now)
{
    if (!started)
    {
        inAll.refilledAt = now;
        started = true;
    }
    Refill(inAll, kBurstInAll, kPerSecondInAll, now);
    auto found = sources.find(ip);
    if (found == sources.end())
    {
        if (sources.size() >= kMostSources)
        {
            ForgetRefilled(now);
        }
        // Still no room: the newcomer waits, as the known ones do when
        // their bucket is empty.
        if (sources.size() >= kMostSources)
        {
            return false;
        }
        Bucket fresh;
        fresh.tokens = kBurstPerIP;
        fresh.refilledAt = now;
        found = sources.emplace(ip, fresh).first;
    }
    Bucket& source = found->second;
    Refill(source, kBurstPerIP, kPerSecondPerIP, now);
    // Both are checked before either pays, so a request refused by the common bucket costs its
    // source nothing.
    if (source.tokens < 1.0 || inAll.tokens < 1.0)
    {
        return false;
    }
    source.tokens -= 1.0;
    inAll.tokens -= 1.0;
    return true;
}

void InfoRequestLimits::Refill(Bucket& bucket, double burst, double perSecond, std::uint32_t now)
{
    // Unsigned difference: right across the clock's wrap-around.
    const std::uint32_t elapsed = now - bucket.refilledAt;
    // Fractions are kept: at 10 a second, 50 ms add half a token.
    bucket.tokens = std::min(burst, bucket.tokens + elapsed * perSecond / 1000.0);
    bucket.refilledAt = now;
}

void InfoRequestLimits::ForgetRefilled(std::uint32_t now)
{
    // Without the swept flag, a clock still under 100 ms would put off the first sweep.
    if (swept && now - lastSweep < kSweepEveryMilliseconds)
    {
        return;
    }
    swept = true;
    lastSweep = now;
    for (auto source = sources.begin(); source != sources.end();)
    {
        Refill(source->second, kBurstPerIP, kPerSecondPerIP, now);
        // A full bucket equals a fresh one, so dropping it changes no later answer.
        source = source->second.tokens >= kBurstPerIP ? sources.erase(source) : std::next(source);
    }
}
