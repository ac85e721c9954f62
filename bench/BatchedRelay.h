#pragma once

#include <cstdint>

// The batched floor (Linux only): one socket on 127.0.0.1; every datagram
// queued is taken in one recvmmsg, and all their copies for all targets go
// out in as few sendmmsg calls as fit. Runs until the process is ended.
class BatchedRelay
{
public:
    // 1 when the port cannot be bound; otherwise it never returns.
    static int Run(std::uint16_t port);
};
