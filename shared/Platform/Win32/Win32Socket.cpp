#include "Platform/PlatformSocket.h"

#include <mstcpip.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
std::atomic<int> startupReferences{0};

// Where the last datagram that found a closed port went: Windows names it as
// the source of the receive that fails with WSAECONNRESET. Kept per thread,
// as the receive that saw it is the one to ask.
thread_local bool hasUnreachable = false;
thread_local Platform::SocketAddress unreachable{};

// INVALID_SOCKET is ~0; handles are shifted by one so that 0 means none.
SOCKET ToSystemSocket(Platform::SocketHandle socket)
{
    return static_cast<SOCKET>(socket - 1);
}

Platform::SocketHandle ToHandle(SOCKET socket)
{
    return socket == INVALID_SOCKET ? Platform::kNoSocket
                                    : static_cast<Platform::SocketHandle>(socket) + 1;
}

sockaddr_in ToSystem(const Platform::SocketAddress& address)
{
    sockaddr_in system{};
    std::memcpy(&system, &address, sizeof(system));
    system.sin_family = AF_INET;
    return system;
}

Platform::SocketAddress FromSystem(const sockaddr_in& system)
{
    Platform::SocketAddress address{};
    std::memcpy(&address, &system, sizeof(address));
    return address;
}
} // namespace

int Platform::SocketStartup()
{
    WSADATA data{};
    const int result = WSAStartup(MAKEWORD(2, 2), &data);
    if (result == 0)
    {
        ++startupReferences;
    }
    return result;
}

void Platform::SocketCleanup()
{
    if (startupReferences.load() > 0)
    {
        --startupReferences;
        WSACleanup();
    }
}

int Platform::SocketStartupReferences()
{
    return startupReferences.load();
}

int Platform::SocketLastError()
{
    return WSAGetLastError();
}

Platform::SocketHandle Platform::SocketOpen(SocketKind kind)
{
    return ToHandle(kind == SocketKind::Datagram ? ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)
                                                 : ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

void Platform::SocketClose(SocketHandle socket)
{
    if (socket != kNoSocket)
    {
        closesocket(ToSystemSocket(socket));
    }
}

void Platform::SocketShutdown(SocketHandle socket)
{
    if (socket != kNoSocket)
    {
        shutdown(ToSystemSocket(socket), SD_BOTH);
    }
}

bool Platform::SocketBind(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return ::bind(ToSystemSocket(socket), reinterpret_cast<const sockaddr*>(&system),
                  sizeof(system)) != SOCKET_ERROR;
}

bool Platform::SocketListen(SocketHandle socket)
{
    return ::listen(ToSystemSocket(socket), SOMAXCONN) != SOCKET_ERROR;
}

Platform::SocketHandle Platform::SocketAccept(SocketHandle socket, SocketAddress* from)
{
    sockaddr_in system{};
    int length = sizeof(system);
    const SOCKET accepted =
        ::accept(ToSystemSocket(socket), reinterpret_cast<sockaddr*>(&system), &length);
    if (accepted != INVALID_SOCKET && from != nullptr)
    {
        *from = FromSystem(system);
    }
    return ToHandle(accepted);
}

bool Platform::SocketConnect(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return ::connect(ToSystemSocket(socket), reinterpret_cast<const sockaddr*>(&system),
                     sizeof(system)) != SOCKET_ERROR;
}

int Platform::SocketSendTo(SocketHandle socket, const void* data, int length,
                           const SocketAddress& to)
{
    const sockaddr_in system = ToSystem(to);
    const int sent = ::sendto(ToSystemSocket(socket), static_cast<const char*>(data), length, 0,
                              reinterpret_cast<const sockaddr*>(&system), sizeof(system));
    return sent == SOCKET_ERROR ? -1 : sent;
}

int Platform::SocketReceiveFrom(SocketHandle socket, void* buffer, int capacity,
                                SocketAddress* from)
{
    sockaddr_in system{};
    int length = sizeof(system);
    const int received = ::recvfrom(ToSystemSocket(socket), static_cast<char*>(buffer), capacity, 0,
                                    reinterpret_cast<sockaddr*>(&system), &length);
    if (received != SOCKET_ERROR && from != nullptr)
    {
        *from = FromSystem(system);
    }
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAECONNRESET)
    {
        unreachable = FromSystem(system);
        hasUnreachable = true;
    }
    return received == SOCKET_ERROR ? -1 : received;
}

bool Platform::SocketLocalAddress(SocketHandle socket, SocketAddress* address)
{
    sockaddr_in system{};
    int length = sizeof(system);
    if (::getsockname(ToSystemSocket(socket), reinterpret_cast<sockaddr*>(&system), &length) ==
        SOCKET_ERROR)
    {
        return false;
    }
    *address = FromSystem(system);
    return true;
}

int Platform::SocketWaitReadable(const SocketHandle* sockets, bool* readable, int count,
                                 int timeoutMilliseconds)
{
    std::vector<WSAPOLLFD> entries(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
    {
        WSAPOLLFD& entry = entries[static_cast<std::size_t>(index)];
        entry.fd = ToSystemSocket(sockets[index]);
        entry.events = POLLRDNORM;
        entry.revents = 0;
    }
    const int ready = WSAPoll(entries.data(), static_cast<ULONG>(count), timeoutMilliseconds);
    if (ready == SOCKET_ERROR)
    {
        return -1;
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
    const DWORD timeout = static_cast<DWORD>(milliseconds);
    return ::setsockopt(ToSystemSocket(socket), SOL_SOCKET, SO_RCVTIMEO,
                        reinterpret_cast<const char*>(&timeout), sizeof(timeout)) != SOCKET_ERROR;
}

bool Platform::SocketErrorIsTimeout(int code)
{
    return code == WSAETIMEDOUT;
}

bool Platform::SocketReportUnreachable(SocketHandle socket)
{
    // On by default for datagram sockets; asked for all the same, as the
    // server relies on it.
    BOOL enable = TRUE;
    DWORD returned = 0;
    return WSAIoctl(ToSystemSocket(socket), SIO_UDP_CONNRESET, &enable, sizeof(enable), nullptr, 0,
                    &returned, nullptr, nullptr) != SOCKET_ERROR;
}

bool Platform::SocketErrorIsUnreachable(int code)
{
    return code == WSAECONNRESET;
}

bool Platform::SocketTakeUnreachable(SocketHandle socket, SocketAddress* peer)
{
    (void)socket;
    if (!hasUnreachable)
    {
        return false;
    }
    hasUnreachable = false;
    *peer = unreachable;
    return true;
}

int Platform::AddressTextToIPv4(const char* text, std::uint32_t* address)
{
    in_addr parsed{};
    const int result = inet_pton(AF_INET, text, &parsed);
    if (result == 1)
    {
        *address = parsed.s_addr;
    }
    return result;
}

bool Platform::ResolveHostIPv4(const char* host, std::uint32_t* address)
{
    // The resolver is part of Winsock, which must be started even when no
    // socket is open yet (the client resolves before it makes one).
    if (SocketStartup() != 0)
    {
        return false;
    }
    ADDRINFOA hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOA* found = nullptr;
    bool resolved = false;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found != nullptr)
    {
        for (const ADDRINFOA* entry = found; entry != nullptr; entry = entry->ai_next)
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
        freeaddrinfo(found);
    }
    SocketCleanup();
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
