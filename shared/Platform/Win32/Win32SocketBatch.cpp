/*
 * Receives or sends several datagrams by looping over the single-datagram socket calls. Both
 * functions return how many entries were handled, counted from the front of the array.
 */
#include "Platform/PlatformSocketBatch.h"
#include "Platform/PlatformSocketCalls.h"

// Winsock has no call that takes many datagrams at once: one system call
// each.
int Platform::SystemSocketReceiveBatch(SocketHandle socket, ReceivedDatagram* datagrams, int count,
                                       bool wait)
{
    int received = 0;
    while (received < count)
    {
        // Only the first receive may block, and only when wait is set. Every later one is polled
        // first with a zero timeout, so with room for 8 and 3 queued the call returns 3 instead of
        // waiting for a fourth.
        if (received > 0 || !wait)
        {
            bool readable = false;
            if (SocketWaitReadable(&socket, &readable, 1, 0) <= 0 || !readable)
            {
                break;
            }
        }
        ReceivedDatagram& datagram = datagrams[received];
        const int length =
            SocketReceiveFrom(socket, datagram.buffer, datagram.capacity, &datagram.from);
        if (length < 0)
        {
            // The error of a later receive waits for the next call.
            return received > 0 ? received : -1;
        }
        datagram.length = length;
        ++received;
    }
    return received;
}

int Platform::SystemSocketSendBatch(SocketHandle socket, const OutgoingDatagram* datagrams,
                                    int count)
{
    for (int index = 0; index < count; ++index)
    {
        const OutgoingDatagram& datagram = datagrams[index];
        if (SystemSocketSendTo(socket, datagram.data, datagram.length, datagram.to) < 0)
        {
            // The index equals the number already sent: a failure at entry 2 returns 2, and a
            // failure at the first returns 0, not -1.
            return index;
        }
    }
    return count;
}
