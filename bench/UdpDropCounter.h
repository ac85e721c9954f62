#pragma once

#include <cstdint>
#include <vector>

// Datagrams the system threw away at UDP sockets because their receive queue
// was full, as Linux's /proc/net/udp counts them per socket from its opening.
// At the relay's socket they are reports the relay never saw; at the players'
// sockets, relays the relay did send but the benchmark did not take in time.
class UdpDropCounter
{
public:
    // Summed over the IPv4 sockets bound to any of these ports (host order).
    static std::uint64_t DroppedAt(const std::vector<std::uint16_t>& ports);
};
