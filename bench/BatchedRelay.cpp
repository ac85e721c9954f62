/*
 * Relays datagrams among greeted clients over one loopback UDP socket, a batch at a time. Each
 * round receives up to 64 datagrams, answers the greetings among them at once, queues one message
 * per known address for each of the rest, and sends the queue. The queue holds pointers into the
 * batch's buffers, the iovecs and the address list, so it has to go out before any of these
 * changes.
 */
#include "BatchedRelay.h"

#include "DatagramBatch.h"
#include "FloorClients.h"
#include "Platform/PlatformSocket.h"
#include "RelayFloorLines.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <iostream>
#include <vector>

namespace
{
constexpr int kBatch = 64;
// The system takes at most this many messages in one sendmmsg.
constexpr std::size_t kMostPerSend = 1024;

// Sends every queued message, in as many calls as the system wants; a
// message that fails is skipped, as a plain sendto's failure would be.
void SendAll(int descriptor, std::vector<mmsghdr>& messages, std::size_t count)
{
    std::size_t sent = 0;
    while (sent < count)
    {
        const int result =
            sendmmsg(descriptor, &messages[sent], static_cast<unsigned int>(count - sent), 0);
        // sendmmsg stops at a failing message and returns -1 only when that message comes first.
        // With ten queued and the fourth failing, the first call returns 3, the second -1, which
        // skips the fourth, and the third starts at the fifth.
        if (result > 0)
        {
            sent += static_cast<std::size_t>(result);
        }
        else if (errno != EINTR)
        {
            ++sent;
        }
    }
}
} // namespace

int BatchedRelay::Run(std::uint16_t port)
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor < 0 ||
        bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        std::cerr << RelayFloorLines::kBindFailed << errno << std::endl;
        return 1;
    }
    std::cout << RelayFloorLines::kWaiting << std::endl;

    FloorClients clients;
    DatagramBatch batch(kBatch);
    std::vector<iovec> vectors(kBatch);
    std::vector<mmsghdr> messages(kMostPerSend);
    for (;;)
    {
        // A result of -1 or 0 runs the loop below zero times, and the next round tries again.
        const int received = batch.Receive(descriptor, true);
        std::size_t queued = 0;
        for (int index = 0; index < received; ++index)
        {
            const int length = batch.Length(index);
            unsigned char* data = batch.Data(index);
            if (FloorClients::IsGreeting(data, length))
            {
                // The queued copies point into the list of addresses, which
                // a newcomer may move: they leave first.
                SendAll(descriptor, messages, queued);
                queued = 0;
                clients.TakeGreeting(data, length, batch.Sender(index));
                const Platform::SocketAddress& to = batch.Sender(index);
                sendto(descriptor, data, static_cast<std::size_t>(length), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof(to));
                continue;
            }
            // One iovec per datagram serves all its copies, so the payload itself is never
            // duplicated here.
            iovec& vector = vectors[static_cast<std::size_t>(index)];
            vector = {data, static_cast<std::size_t>(length)};
            for (const Platform::SocketAddress& to : clients.Addresses())
            {
                mmsghdr& copy = messages[queued++];
                copy = mmsghdr{};
                // sendmmsg only reads the address.
                copy.msg_hdr.msg_name = const_cast<Platform::SocketAddress*>(&to);
                copy.msg_hdr.msg_namelen = sizeof(to);
                copy.msg_hdr.msg_iov = &vector;
                copy.msg_hdr.msg_iovlen = 1;
                // Emptying a full queue keeps the next index in range: with 64 clients, sixteen
                // datagrams fill the 1024 places.
                if (queued == messages.size())
                {
                    SendAll(descriptor, messages, queued);
                    queued = 0;
                }
            }
        }
        // The next Receive reuses the buffers these messages point to.
        SendAll(descriptor, messages, queued);
    }
}
