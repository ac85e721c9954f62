#pragma once

#include "Platform/PlatformSocket.h"
#include "Platform/PlatformSocketBatch.h"

#include <functional>

// The datagram calls that carry a server's traffic, replaceable at run time
// the way the clock is: a fuzzer or a driver then runs everything above the
// socket (batching, stamping, closed ports) with datagrams from memory.
namespace Platform
{
struct SocketCalls
{
    std::function<int(SocketHandle, ReceivedDatagram*, int, bool)> receiveBatch;
    std::function<int(SocketHandle, const OutgoingDatagram*, int)> sendBatch;
    std::function<int(SocketHandle, const void*, int, const SocketAddress&)> sendTo;
    std::function<bool(SocketHandle, SocketAddress*)> takeUnreachable;
};

// An empty member keeps the system's call. Not thread-safe: set before use.
void SetSocketCalls(SocketCalls calls);

// The system's own calls, whatever is set; each system has them.
int SystemSocketReceiveBatch(SocketHandle socket, ReceivedDatagram* datagrams, int count,
                             bool wait);
int SystemSocketSendBatch(SocketHandle socket, const OutgoingDatagram* datagrams, int count);
int SystemSocketSendTo(SocketHandle socket, const void* data, int length, const SocketAddress& to);
bool SystemSocketTakeUnreachable(SocketHandle socket, SocketAddress* peer);
} // namespace Platform
