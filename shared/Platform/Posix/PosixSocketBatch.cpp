/*
 * Receives and sends groups of datagrams with one system call per chunk. Both directions build
 * their headers, vectors and addresses on the stack, and the vectors point straight at the
 * caller's buffers, so no payload is copied here. A receive handles one chunk at most, while a
 * send goes on chunk by chunk until everything is out or an error stops it.
 */
#include "Platform/PlatformSocketBatch.h"
#include "Platform/PlatformSocketCalls.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace
{
// Entries handed to the system per call; the caller's batches may be longer.
constexpr int kChunk = 64;

int ToDescriptor(Platform::SocketHandle socket)
{
    // Handles are descriptors plus one here as well, so handle 1 is descriptor 0.
    return static_cast<int>(socket) - 1;
}
} // namespace

int Platform::SystemSocketReceiveBatch(SocketHandle socket, ReceivedDatagram* datagrams, int count,
                                       bool wait)
{
    if (count > kChunk)
    {
        // With 100 entries offered, at most 64 are filled; further datagrams stay queued in the
        // socket for the next call.
        count = kChunk;
    }
    mmsghdr messages[kChunk];
    iovec vectors[kChunk];
    sockaddr_in senders[kChunk];
    for (int index = 0; index < count; ++index)
    {
        vectors[index] =
            iovec{datagrams[index].buffer, static_cast<std::size_t>(datagrams[index].capacity)};
        // Clearing the header leaves the control buffer null and its length zero; stack garbage
        // there would be taken for a real buffer.
        std::memset(&messages[index], 0, sizeof(messages[index]));
        messages[index].msg_hdr.msg_name = &senders[index];
        messages[index].msg_hdr.msg_namelen = sizeof(senders[index]);
        messages[index].msg_hdr.msg_iov = &vectors[index];
        messages[index].msg_hdr.msg_iovlen = 1;
    }
    // MSG_WAITFORONE: block for the first only, then take what is queued.
    const int flags = wait ? MSG_WAITFORONE : MSG_DONTWAIT;
    int received;
    do
    {
        received = ::recvmmsg(ToDescriptor(socket), messages, static_cast<unsigned>(count), flags,
                              nullptr);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
    {
        // An empty queue is a normal 0 for a caller that does not wait. For one that waits, the
        // same code means a receive timeout ran out, and it gets -1 with errno still set.
        return !wait && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
    for (int index = 0; index < received; ++index)
    {
        // A datagram longer than its buffer is cut, and the length counts only the bytes stored.
        datagrams[index].length = static_cast<int>(messages[index].msg_len);
        std::memcpy(&datagrams[index].from, &senders[index], sizeof(SocketAddress));
        datagrams[index].from.family = kAddressFamilyIPv4;
    }
    return received;
}

int Platform::SystemSocketSendBatch(SocketHandle socket, const OutgoingDatagram* datagrams,
                                    int count)
{
    // Counts the datagrams the system has accepted and is also the index of the next one: 150
    // entries go out as 64, 64 and 22 when no call falls short.
    int done = 0;
    bool retried = false;
    while (done < count)
    {
        const int chunk = count - done < kChunk ? count - done : kChunk;
        mmsghdr messages[kChunk];
        iovec vectors[kChunk];
        sockaddr_in targets[kChunk];
        for (int index = 0; index < chunk; ++index)
        {
            const OutgoingDatagram& datagram = datagrams[done + index];
            // An iovec has no const form; sending only reads the data.
            vectors[index] =
                iovec{const_cast<void*>(datagram.data), static_cast<std::size_t>(datagram.length)};
            std::memcpy(&targets[index], &datagram.to, sizeof(targets[index]));
            targets[index].sin_family = AF_INET;
            std::memset(&messages[index], 0, sizeof(messages[index]));
            messages[index].msg_hdr.msg_name = &targets[index];
            messages[index].msg_hdr.msg_namelen = sizeof(targets[index]);
            messages[index].msg_hdr.msg_iov = &vectors[index];
            messages[index].msg_hdr.msg_iovlen = 1;
        }
        const int sent =
            ::sendmmsg(ToDescriptor(socket), messages, static_cast<unsigned>(chunk), MSG_NOSIGNAL);
        if (sent > 0)
        {
            // A short count: the next call reports the one that stopped it.
            done += sent;
            // Progress allows one fresh retry for the datagram now at the front.
            retried = false;
            continue;
        }
        // A refusal reports an earlier datagram's closed port, once: the
        // same datagram is tried again.
        if (sent < 0 && (errno == EINTR || (errno == ECONNREFUSED && !retried)))
        {
            // An interruption leaves the flag alone and may repeat freely, but a second refusal
            // without progress ends the loop.
            retried = retried || errno == ECONNREFUSED;
            continue;
        }
        // The datagram at this index is the one that failed. The caller sees a short count, 0 if
        // the first one failed, and not -1.
        return done;
    }
    return done;
}
