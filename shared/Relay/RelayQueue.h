#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "Platform/PlatformSocketBatch.h"

// Stamped copies of several relays, gathered so that they leave in one
// batched send: relaying by nearness sends each report to a few players,
// and a system call per report would cost more than the copies themselves.
// Holds the copies' bytes until Clear. Receive thread only.
class RelayQueue
{
public:
    static constexpr int kCapacity = 64;

    // A slot for one more stamped copy; null while every slot holds one
    // that waits to be sent.
    Packet* NewCopy();
    // A datagram of the copy (from NewCopy) to the address; false when the
    // queue holds as many as it can.
    bool Add(const Packet& copy, const Platform::SocketAddress& to);

    // The copies the slots hold, to be stamped before they leave.
    Packet* Copies() { return copies; }
    int CopiesUsed() const { return copiesUsed; }
    Platform::OutgoingDatagram* Datagrams() { return datagrams; }
    int Count() const { return count; }
    void Clear();

private:
    Packet copies[kCapacity];
    Platform::OutgoingDatagram datagrams[kCapacity];
    int copiesUsed = 0;
    int count = 0;
};
