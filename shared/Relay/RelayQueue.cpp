/*
 * Hands out fixed slots and lists datagrams pointing into them, so Clear must wait until the batch
 * is sent.
 */
#include "Relay/RelayQueue.h"

Packet* RelayQueue::NewCopy()
{
    return copiesUsed < kCapacity ? &copies[copiesUsed++] : nullptr;
}

bool RelayQueue::Add(const Packet& copy, const Platform::SocketAddress& to)
{
    if (count == kCapacity)
    {
        return false;
    }
    datagrams[count++] = {copy.Bytes(), Packet::kWireSize, to};
    return true;
}

void RelayQueue::Clear()
{
    copiesUsed = 0;
    count = 0;
}
