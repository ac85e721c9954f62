#pragma once

#include <cstdint>

// The plain floor: one socket on 127.0.0.1, one receive per datagram and one
// send per target, through the same platform seam as the Server's. Runs until
// the process is ended.
class PlainRelay
{
public:
    // 1 when the port cannot be bound; otherwise it never returns.
    static int Run(std::uint16_t port);
};
