#include "PlayerSocket.h"

#include "Net/Packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// About 1,800 relays at 64 players: half a second of one player's share.
constexpr int kReceiveQueueBytes = 4 * 1024 * 1024;
} // namespace

PlayerSocket::~PlayerSocket()
{
    if (descriptor >= 0)
    {
        close(descriptor);
    }
}

bool PlayerSocket::Open()
{
    descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0)
    {
        return false;
    }
    // The forced size passes the system's cap where the benchmark may (as
    // root); otherwise the plain request gets what the cap allows.
    if (setsockopt(descriptor, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveQueueBytes,
                   sizeof(kReceiveQueueBytes)) != 0)
    {
        setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &kReceiveQueueBytes,
                   sizeof(kReceiveQueueBytes));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        return false;
    }
    localPort = ntohs(address.sin_port);
    return true;
}

bool PlayerSocket::AskArrivalStamps() const
{
    const int on = 1;
    return setsockopt(descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)) == 0;
}

bool PlayerSocket::Send(const Packet& packet, const Platform::SocketAddress& to) const
{
    // A SocketAddress is the system's IPv4 record byte for byte.
    return sendto(descriptor, packet.Bytes(), Packet::kWireSize, 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == Packet::kWireSize;
}

int PlayerSocket::ReceiveWithin(unsigned char* buffer, int capacity, int timeoutMilliseconds) const
{
    pollfd ready{descriptor, POLLIN, 0};
    const int events = poll(&ready, 1, timeoutMilliseconds);
    if (events <= 0)
    {
        return events;
    }
    const ssize_t received = recv(descriptor, buffer, static_cast<std::size_t>(capacity), 0);
    return received < 0 ? -1 : static_cast<int>(received);
}
