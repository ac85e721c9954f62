#include "Platform/PlatformSocket.h"
#include "Platform/PlatformSocketCalls.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

// Handles are descriptors plus one, so that 0 can mean "no socket" even when
// descriptor 0 is free and handed to a socket.
namespace
{
std::atomic<int> startupReferences{0};

int ToDescriptor(Platform::SocketHandle socket)
{
    return static_cast<int>(socket) - 1;
}

Platform::SocketHandle ToHandle(int descriptor)
{
    return descriptor < 0 ? Platform::kNoSocket
                          : static_cast<Platform::SocketHandle>(descriptor) + 1;
}

sockaddr_in ToSystem(const Platform::SocketAddress& address)
{
    sockaddr_in system{};
    static_assert(sizeof(system) == sizeof(address), "address records differ in size");
    std::memcpy(&system, &address, sizeof(system));
    system.sin_family = AF_INET;
    return system;
}

Platform::SocketAddress FromSystem(const sockaddr_in& system)
{
    Platform::SocketAddress address{};
    std::memcpy(&address, &system, sizeof(address));
    address.family = Platform::kAddressFamilyIPv4;
    return address;
}
} // namespace

int Platform::SocketStartup()
{
    ++startupReferences;
    return 0;
}

void Platform::SocketCleanup()
{
    int current = startupReferences.load();
    while (current > 0 && !startupReferences.compare_exchange_weak(current, current - 1))
    {
    }
}

int Platform::SocketStartupReferences()
{
    return startupReferences.load();
}

int Platform::SocketLastError()
{
    return errno;
}

Platform::SocketHandle Platform::SocketOpen(SocketKind kind)
{
    const int descriptor = kind == SocketKind::Datagram
                               ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                               : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return ToHandle(descriptor);
}

void Platform::SocketClose(SocketHandle socket)
{
    if (socket != kNoSocket)
    {
        ::close(ToDescriptor(socket));
    }
}

void Platform::SocketShutdown(SocketHandle socket)
{
    // On an unconnected UDP socket this reports ENOTCONN but still wakes a
    // blocked receive, which is all it is for. Only the receiving side: the
    // woken thread may be in the middle of a relay whose sends must still go.
    if (socket != kNoSocket)
    {
        ::shutdown(ToDescriptor(socket), SHUT_RD);
    }
}

bool Platform::SocketBind(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return ::bind(ToDescriptor(socket), reinterpret_cast<const sockaddr*>(&system),
                  sizeof(system)) == 0;
}

bool Platform::SocketListen(SocketHandle socket)
{
    return ::listen(ToDescriptor(socket), SOMAXCONN) == 0;
}

Platform::SocketHandle Platform::SocketAccept(SocketHandle socket, SocketAddress* from)
{
    sockaddr_in system{};
    socklen_t length = sizeof(system);
    const int descriptor = ::accept4(ToDescriptor(socket), reinterpret_cast<sockaddr*>(&system),
                                     &length, SOCK_CLOEXEC);
    if (descriptor >= 0 && from != nullptr)
    {
        *from = FromSystem(system);
    }
    return ToHandle(descriptor);
}

bool Platform::SocketConnect(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return ::connect(ToDescriptor(socket), reinterpret_cast<const sockaddr*>(&system),
                     sizeof(system)) == 0;
}

int Platform::SystemSocketSendTo(SocketHandle socket, const void* data, int length,
                                 const SocketAddress& to)
{
    const sockaddr_in system = ToSystem(to);
    const auto sendOnce = [&]
    {
        return ::sendto(ToDescriptor(socket), data, static_cast<size_t>(length), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&system), sizeof(system));
    };
    ssize_t sent = sendOnce();
    // A socket that reports closed ports hands the pending report to
    // whichever call comes first, a send included: the refusal is about an
    // earlier datagram (this one has no connection to be refused), and the
    // report itself stays in the error queue for SocketTakeUnreachable.
    if (sent < 0 && errno == ECONNREFUSED)
    {
        sent = sendOnce();
    }
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int Platform::SocketReceiveFrom(SocketHandle socket, void* buffer, int capacity,
                                SocketAddress* from)
{
    sockaddr_in system{};
    socklen_t length = sizeof(system);
    ssize_t received;
    do
    {
        received = ::recvfrom(ToDescriptor(socket), buffer, static_cast<size_t>(capacity), 0,
                              reinterpret_cast<sockaddr*>(&system), &length);
    } while (received < 0 && errno == EINTR);
    if (received >= 0 && from != nullptr)
    {
        *from = FromSystem(system);
    }
    return received < 0 ? -1 : static_cast<int>(received);
}

bool Platform::SocketLocalAddress(SocketHandle socket, SocketAddress* address)
{
    sockaddr_in system{};
    socklen_t length = sizeof(system);
    if (::getsockname(ToDescriptor(socket), reinterpret_cast<sockaddr*>(&system), &length) != 0)
    {
        return false;
    }
    *address = FromSystem(system);
    return true;
}

int Platform::SocketWaitReadable(const SocketHandle* sockets, bool* readable, int count,
                                 int timeoutMilliseconds)
{
    std::vector<pollfd> entries(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
    {
        entries[static_cast<std::size_t>(index)] = pollfd{ToDescriptor(sockets[index]), POLLIN, 0};
    }
    const int ready = ::poll(entries.data(), static_cast<nfds_t>(count), timeoutMilliseconds);
    if (ready < 0)
    {
        return errno == EINTR ? 0 : -1;
    }
    // An error or a hang-up counts as readable: the receive then reports it
    // instead of the caller waiting on a socket that will never deliver.
    for (int index = 0; index < count; ++index)
    {
        readable[index] = entries[static_cast<std::size_t>(index)].revents != 0;
    }
    return ready;
}

bool Platform::SocketSetReceiveTimeout(SocketHandle socket, int milliseconds)
{
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(ToDescriptor(socket), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) ==
           0;
}

bool Platform::SocketEnableBroadcast(SocketHandle socket)
{
    const int enable = 1;
    return ::setsockopt(ToDescriptor(socket), SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable)) ==
           0;
}

bool Platform::SocketSetDontFragment(SocketHandle socket)
{
#if defined(IP_MTU_DISCOVER) && defined(IP_PMTUDISC_PROBE)
    // Probe: the flag is set, and the path MTU the system learned is not
    // applied to the datagrams.
    const int probe = IP_PMTUDISC_PROBE;
    return ::setsockopt(ToDescriptor(socket), IPPROTO_IP, IP_MTU_DISCOVER, &probe, sizeof(probe)) ==
           0;
#elif defined(IP_DONTFRAG)
    const int on = 1;
    return ::setsockopt(ToDescriptor(socket), IPPROTO_IP, IP_DONTFRAG, &on, sizeof(on)) == 0;
#else
    (void)socket;
    return false;
#endif
}

int Platform::SocketReceiveBufferSize(SocketHandle socket, int bytes)
{
    // Linux cuts the request to net.core.rmem_max without an error.
    if (bytes > 0 &&
        ::setsockopt(ToDescriptor(socket), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) != 0)
    {
        return -1;
    }
    int size = 0;
    socklen_t length = sizeof(size);
    if (::getsockopt(ToDescriptor(socket), SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
    {
        return -1;
    }
    return size;
}

bool Platform::SocketDropCount(SocketHandle socket, std::uint64_t* drops)
{
    // The socket's own memory figures: they need no /proc, which a service's
    // sandbox may hide.
    std::uint32_t figures[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof(figures);
    if (::getsockopt(ToDescriptor(socket), SOL_SOCKET, SO_MEMINFO, figures, &length) != 0 ||
        length <= SK_MEMINFO_DROPS * sizeof(figures[0]))
    {
        return false;
    }
    *drops = figures[SK_MEMINFO_DROPS];
    return true;
}

bool Platform::SocketErrorIsTimeout(int code)
{
    return code == EAGAIN || code == EWOULDBLOCK;
}

bool Platform::SocketReportUnreachable(SocketHandle socket)
{
    const int enable = 1;
    return ::setsockopt(ToDescriptor(socket), IPPROTO_IP, IP_RECVERR, &enable, sizeof(enable)) == 0;
}

bool Platform::SocketErrorIsUnreachable(int code)
{
    return code == ECONNREFUSED;
}

bool Platform::SystemSocketTakeUnreachable(SocketHandle socket, SocketAddress* peer)
{
    // Each report is read once; reports of other kinds (a host or network
    // that cannot be reached) name no closed port and are passed over.
    for (;;)
    {
        sockaddr_in offender{};
        unsigned char payload[64];
        alignas(cmsghdr) unsigned char control[512];
        iovec vector{payload, sizeof(payload)};
        msghdr message{};
        message.msg_name = &offender;
        message.msg_namelen = sizeof(offender);
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        if (::recvmsg(ToDescriptor(socket), &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        {
            return false;
        }
        for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr;
             entry = CMSG_NXTHDR(&message, entry))
        {
            if (entry->cmsg_level != IPPROTO_IP || entry->cmsg_type != IP_RECVERR)
            {
                continue;
            }
            sock_extended_err report{};
            std::memcpy(&report, CMSG_DATA(entry), sizeof(report));
            // The name is where the refused datagram was going.
            if (report.ee_origin == SO_EE_ORIGIN_ICMP && report.ee_errno == ECONNREFUSED &&
                message.msg_namelen >= sizeof(offender))
            {
                *peer = FromSystem(offender);
                return true;
            }
        }
    }
}

int Platform::AddressTextToIPv4(const char* text, std::uint32_t* address)
{
    in_addr parsed{};
    const int result = text == nullptr ? 0 : ::inet_pton(AF_INET, text, &parsed);
    if (result == 1)
    {
        *address = parsed.s_addr;
    }
    else if (result == 0)
    {
        errno = EINVAL;
    }
    return result;
}

bool Platform::ResolveHostIPv4(const char* host, std::uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    {
        return false;
    }
    bool resolved = false;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr &&
            entry->ai_addrlen >= sizeof(sockaddr_in))
        {
            sockaddr_in system{};
            std::memcpy(&system, entry->ai_addr, sizeof(system));
            *address = system.sin_addr.s_addr;
            resolved = true;
            break;
        }
    }
    ::freeaddrinfo(found);
    return resolved;
}

std::uint16_t Platform::HostToNetwork16(std::uint16_t value)
{
    return htons(value);
}

std::uint16_t Platform::NetworkToHost16(std::uint16_t value)
{
    return ntohs(value);
}
