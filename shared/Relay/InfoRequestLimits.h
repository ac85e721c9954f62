#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// How many server info requests the server answers: per source IP a token
// bucket (a burst, refilled at a rate) and one bucket for all sources
// together, so that a flood, forged sources included, costs the server and
// the addresses it answers little. Times are milliseconds of one monotonic
// clock; receive thread only.
class InfoRequestLimits
{
public:
    static constexpr double kBurstPerIP = 20.0;
    static constexpr double kPerSecondPerIP = 10.0;
    static constexpr double kBurstInAll = 200.0;
    static constexpr double kPerSecondInAll = 200.0;
    // IPs remembered at once; a bucket refilled to its burst is as good as
    // forgotten, and such buckets are dropped when the room runs out.
    static constexpr std::size_t kMostSources = 4096;

    InfoRequestLimits();

    // Takes a token from the IP's bucket and from the common one; false, and
    // nothing taken, when either is empty.
    bool Take(std::uint32_t ip, std::uint32_t now);

    std::size_t SourceCount() const { return sources.size(); }

private:
    struct Bucket
    {
        double tokens = 0.0;
        std::uint32_t refilledAt = 0;
    };

    static void Refill(Bucket& bucket, double burst, double perSecond, std::uint32_t now);
    // Drops the buckets that are full again; at most once in a while, so
    // that a flood from ever new addresses does not scan at every request.
    void ForgetRefilled(std::uint32_t now);

    std::unordered_map<std::uint32_t, Bucket> sources;
    Bucket inAll;
    bool started = false;
    std::uint32_t lastSweep = 0;
    bool swept = false;
};
