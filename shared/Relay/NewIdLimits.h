#pragma once

#include "Relay/ServerSettings.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

// How many new client ids each source IP may still bring into the server's
// table: a token bucket (a burst, refilled at a rate) and a share of the
// table. Only IPs with ids in the table, and a bounded number of others whose
// bucket is still refilling, are remembered, so a flood from ever new
// addresses cannot grow it. Used by the client table alone; times are
// milliseconds of one monotonic clock.
class NewIdLimits
{
public:
    explicit NewIdLimits(const ServerSettings& settings);

    // Whether one more new id from the IP may join now; takes nothing.
    bool Allows(std::uint32_t ip, std::uint32_t now);
    // A new id from the IP joined the table: it uses one token and one place.
    void Added(std::uint32_t ip, std::uint32_t now);
    // One of the IP's ids left the table.
    void Removed(std::uint32_t ip);

    // IPs remembered, those with ids in the table included.
    std::size_t SourceCount() const { return sources.size(); }

private:
    struct Source
    {
        double tokens = 0.0;
        std::uint32_t refilledAt = 0;
        std::size_t clients = 0;
        // Position among the idle IPs while it has no client.
        std::list<std::uint32_t>::iterator idleEntry;
    };

    void Refill(Source& source, std::uint32_t now) const;
    // An IP without clients whose bucket is full again is as good as unknown:
    // the oldest idle one is dropped then, one per call so no call scans.
    void ForgetRefilled(std::uint32_t now);

    std::map<std::uint32_t, Source> sources;
    // IPs without clients, oldest first.
    std::list<std::uint32_t> idle;
    double burst;
    double perMillisecond;
    std::size_t share;
    std::size_t idleCap;
};
