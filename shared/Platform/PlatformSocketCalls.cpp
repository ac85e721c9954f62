/*
 * Routes the four datagram calls to their replacements, or to the system's own where a member is
 * empty. All of them consult one shared set, which SetSocketCalls replaces as a whole: a member
 * left empty in the new set returns to the system.
 */
#include "Platform/PlatformSocketCalls.h"

#include <utility>

namespace
{
Platform::SocketCalls& ReplacedCalls()
{
    static Platform::SocketCalls calls;
    return calls;
}
} // namespace

void Platform::SetSocketCalls(SocketCalls calls)
{
    ReplacedCalls() = std::move(calls);
}

// The result is passed back unchanged, so a replacement has to keep the same meanings: 0 for
// nothing queued, -1 for an error.
int Platform::SocketReceiveBatch(SocketHandle socket, ReceivedDatagram* datagrams, int count,
                                 bool wait)
{
    const SocketCalls& calls = ReplacedCalls();
    return calls.receiveBatch ? calls.receiveBatch(socket, datagrams, count, wait)
                              : SystemSocketReceiveBatch(socket, datagrams, count, wait);
}

int Platform::SocketSendBatch(SocketHandle socket, const OutgoingDatagram* datagrams, int count)
{
    const SocketCalls& calls = ReplacedCalls();
    return calls.sendBatch ? calls.sendBatch(socket, datagrams, count)
                           : SystemSocketSendBatch(socket, datagrams, count);
}

// Separate from sendBatch: replacing only that one leaves single sends on the system's socket.
int Platform::SocketSendTo(SocketHandle socket, const void* data, int length,
                           const SocketAddress& to)
{
    const SocketCalls& calls = ReplacedCalls();
    return calls.sendTo ? calls.sendTo(socket, data, length, to)
                        : SystemSocketSendTo(socket, data, length, to);
}

bool Platform::SocketTakeUnreachable(SocketHandle socket, SocketAddress* peer)
{
    const SocketCalls& calls = ReplacedCalls();
    return calls.takeUnreachable ? calls.takeUnreachable(socket, peer)
                                 : SystemSocketTakeUnreachable(socket, peer);
}
