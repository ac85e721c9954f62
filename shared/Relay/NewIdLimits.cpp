/*
 * Decides per source IP whether a new client id may join. Allows only answers; once the id is in
 * the table, Added takes a token and a place, and Removed later gives back the place but not the
 * token. An IP missing from sources counts as having a full bucket. A source without clients has
 * one entry in idle, which Removed appends and Added erases.
 */
#include "Relay/NewIdLimits.h"

#include <algorithm>

NewIdLimits::NewIdLimits(const ServerSettings& settings)
    : burst(static_cast<double>(settings.newIdsBurstPerIP)),
      perMillisecond(settings.newIdsPerSecondPerIP / 1000.0), share(settings.ClientsPerIP()),
      // About as many as the table has places: each is far smaller than a
      // client record, and forgetting one early only gives its IP a full
      // bucket a little sooner.
      idleCap(std::max<std::size_t>(settings.maxClients, 16))
{
}

bool NewIdLimits::Allows(std::uint32_t ip, std::uint32_t now)
{
    ForgetRefilled(now);
    const auto found = sources.find(ip);
    if (found == sources.end())
    {
        return share >= 1 && burst >= 1.0;
    }
    Source& source = found->second;
    Refill(source, now);
    return source.clients < share && source.tokens >= 1.0;
}

void NewIdLimits::Added(std::uint32_t ip, std::uint32_t now)
{
    ForgetRefilled(now);
    const auto [found, isNew] = sources.try_emplace(ip);
    Source& source = found->second;
    if (isNew)
    {
        source.tokens = burst;
        source.refilledAt = now;
    }
    else
    {
        Refill(source, now);
        if (source.clients == 0)
        {
            // Left in idle, an IP with clients could be dropped and its count of places lost.
            idle.erase(source.idleEntry);
        }
    }
    source.tokens = std::max(0.0, source.tokens - 1.0);
    ++source.clients;
}

void NewIdLimits::Removed(std::uint32_t ip)
{
    const auto found = sources.find(ip);
    if (found == sources.end() || found->second.clients == 0)
    {
        return;
    }
    Source& source = found->second;
    if (--source.clients != 0)
    {
        return;
    }
    source.idleEntry = idle.insert(idle.end(), ip);
    if (idle.size() > idleCap)
    {
        // The map entry goes first, as its key is read from the list's front.
        sources.erase(idle.front());
        idle.pop_front();
    }
}

void NewIdLimits::Refill(Source& source, std::uint32_t now) const
{
    // Unsigned difference: right across the clock's wrap-around.
    const std::uint32_t elapsed = now - source.refilledAt;
    // At 1 id per second, 1500 ms add 1.5 tokens; the cap stops a long silence from saving up more
    // than one burst.
    source.tokens = std::min(burst, source.tokens + elapsed * perMillisecond);
    source.refilledAt = now;
}

void NewIdLimits::ForgetRefilled(std::uint32_t now)
{
    if (idle.empty())
    {
        return;
    }
    const auto oldest = sources.find(idle.front());
    Refill(oldest->second, now);
    if (oldest->second.tokens >= burst)
    {
        sources.erase(oldest);
        idle.pop_front();
    }
}
