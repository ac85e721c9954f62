#pragma once

#include <cstdint>
#include <vector>

// What the players saw of the reports sent during the measurement (by the
// send time each report carries); the warm-up's and the drain's are left out.
struct LoadCounts
{
    // Reports sent, one per player and tick.
    std::uint64_t reportsSent = 0;
    // Relayed copies of those reports received, all players together.
    std::uint64_t relaysReceived = 0;
    // Receive time minus send time of each relay received, in microseconds.
    std::vector<std::uint32_t> latencies;
};
