#pragma once

#include "Platform/PlatformSocket.h"

#include <vector>

// The bare relays' whole protocol: an address that says Hello is answered with
// a Welcome and from then on gets a copy of every other datagram. No
// checksum, no order, no leaving: the least any relay has to do.
class FloorClients
{
public:
    static bool IsGreeting(const unsigned char* datagram, int length);

    // For a Hello: remembers its sender (once) and turns the datagram into the
    // Welcome to send back to it, returning true. False for anything else,
    // which is to be relayed unchanged.
    bool TakeGreeting(unsigned char* datagram, int length, const Platform::SocketAddress& from);

    // In the order they greeted.
    const std::vector<Platform::SocketAddress>& Addresses() const { return addresses; }

private:
    std::vector<Platform::SocketAddress> addresses;
};
