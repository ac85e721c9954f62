#pragma once

#include "Platform/PlatformSocket.h"

#include <cstdint>

class Packet;

// One simulated player's UDP socket (Linux only): bound to an ephemeral
// loopback port, never blocking, with a receive queue deep enough that the
// benchmark's own pauses do not read as the relay's losses.
class PlayerSocket
{
public:
    PlayerSocket() = default;
    ~PlayerSocket();
    PlayerSocket(const PlayerSocket&) = delete;
    PlayerSocket& operator=(const PlayerSocket&) = delete;

    bool Open();
    // Asks the system to stamp each datagram as it reaches the socket's
    // queue (real-time clock), for DatagramBatch's arrival times.
    bool AskArrivalStamps() const;
    int Descriptor() const { return descriptor; }
    std::uint16_t LocalPort() const { return localPort; }

    bool Send(const Packet& packet, const Platform::SocketAddress& to) const;
    // Waits up to the time-out for a datagram: its length, 0 when none came,
    // -1 on error.
    int ReceiveWithin(unsigned char* buffer, int capacity, int timeoutMilliseconds) const;

private:
    int descriptor = -1;
    std::uint16_t localPort = 0;
};
