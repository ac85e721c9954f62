#pragma once

#include "Platform/PlatformSocket.h"

// Many datagrams per call where the system allows it (one system call for a
// whole batch on Linux), one at a time elsewhere: a relay that hands every
// report to every player spends most of its time crossing into the system.
namespace Platform
{
struct ReceivedDatagram
{
    void* buffer;       // where the datagram goes; excess bytes are dropped
    int capacity;       // its size
    int length;         // set: bytes received
    SocketAddress from; // set: the sender
};

struct OutgoingDatagram
{
    const void* data; // several entries may share one buffer
    int length;
    SocketAddress to;
};

// Receives up to count datagrams. With wait, blocks for the first one as
// SocketReceiveFrom does (its receive timeout included) and takes whatever
// else is already queued; without, takes only what is queued. Returns how
// many were received; 0 when nothing was queued (without wait); -1 on an
// error of the first receive (SocketLastError says which, a timeout too).
int SocketReceiveBatch(SocketHandle socket, ReceivedDatagram* datagrams, int count, bool wait);

// Sends the datagrams in order, each as SocketSendTo would (a refusal that
// only reports an earlier datagram's closed port is passed over), until one
// fails. Returns how many were sent before it: when fewer than count, the
// next one failed and SocketLastError says why.
int SocketSendBatch(SocketHandle socket, const OutgoingDatagram* datagrams, int count);
} // namespace Platform
