#include "Platform/PlatformSocket.h"
#include "Platform/PlatformSocketCalls.h"

// The Winsock headers must come before the ones that build on them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mswsock.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// Winsock keeps its own count of start-ups, but each WSAStartup and
// WSACleanup pair does real work where the POSIX side only counts, and the
// client's position reports each take and release a reference. The library is
// started once for the first user and cleaned up after the last one.
std::mutex startupMutex;
int startupReferences = 0;

std::mutex socketsMutex;
// Where datagrams sent from a socket found a closed port, by socket: Windows
// names that address as the source of the receive that fails with
// WSAECONNRESET, and the report is read later by SocketTakeUnreachable.
std::map<Platform::SocketHandle, std::vector<Platform::SocketAddress>> unreachableBySocket;
// Sockets that SocketShutdown has already closed to wake their reader: the
// owner's SocketClose that follows must not close the handle a second time.
std::set<Platform::SocketHandle> closedForWaking;
// A closed port is rarely reported more than a few times between two looks;
// the rest of a burst says nothing new.
constexpr std::size_t kUnreachableKept = 64;

// Winsock's last error is the thread's GetLastError, which the console and
// file writes in between may reset before the caller reads it: a failed call
// here keeps its own copy.
thread_local int lastError = 0;

bool Kept(bool succeeded)
{
    if (!succeeded)
    {
        lastError = WSAGetLastError();
    }
    return succeeded;
}

bool SetConnectionResetReports(SOCKET socket, BOOL enable)
{
    DWORD returned = 0;
    return Kept(WSAIoctl(socket, SIO_UDP_CONNRESET, &enable, sizeof(enable), nullptr, 0, &returned,
                         nullptr, nullptr) != SOCKET_ERROR);
}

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
    const std::lock_guard<std::mutex> lock(startupMutex);
    if (startupReferences == 0)
    {
        WSADATA data{};
        const int result = WSAStartup(MAKEWORD(2, 2), &data);
        if (result != 0)
        {
            return result;
        }
    }
    ++startupReferences;
    return 0;
}

void Platform::SocketCleanup()
{
    const std::lock_guard<std::mutex> lock(startupMutex);
    if (startupReferences > 0 && --startupReferences == 0)
    {
        WSACleanup();
    }
}

int Platform::SocketStartupReferences()
{
    const std::lock_guard<std::mutex> lock(startupMutex);
    return startupReferences;
}

int Platform::SocketLastError()
{
    return lastError;
}

Platform::SocketHandle Platform::SocketOpen(SocketKind kind)
{
    if (kind == SocketKind::Stream)
    {
        const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        Kept(socket != INVALID_SOCKET);
        return ToHandle(socket);
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (Kept(socket != INVALID_SOCKET))
    {
        // Windows fails the next receive of a datagram socket whose earlier
        // datagram found a closed port; POSIX says nothing unless asked. Only
        // sockets that ask (SocketReportUnreachable) hear of it here too.
        SetConnectionResetReports(socket, FALSE);
    }
    return ToHandle(socket);
}

void Platform::SocketClose(SocketHandle socket)
{
    if (socket == kNoSocket)
    {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(socketsMutex);
        unreachableBySocket.erase(socket);
        if (closedForWaking.erase(socket) != 0)
        {
            return;
        }
    }
    closesocket(ToSystemSocket(socket));
}

void Platform::SocketShutdown(SocketHandle socket)
{
    if (socket == kNoSocket)
    {
        return;
    }
    // Windows does not promise that shutdown wakes a blocked recvfrom on a
    // datagram socket, nor a blocked accept; closing the socket does both.
    // The owner's SocketClose then only forgets the handle.
    const std::lock_guard<std::mutex> lock(socketsMutex);
    if (closedForWaking.insert(socket).second)
    {
        closesocket(ToSystemSocket(socket));
    }
}

bool Platform::SocketBind(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return Kept(::bind(ToSystemSocket(socket), reinterpret_cast<const sockaddr*>(&system),
                       sizeof(system)) != SOCKET_ERROR);
}

bool Platform::SocketListen(SocketHandle socket)
{
    return Kept(::listen(ToSystemSocket(socket), SOMAXCONN) != SOCKET_ERROR);
}

Platform::SocketHandle Platform::SocketAccept(SocketHandle socket, SocketAddress* from)
{
    sockaddr_in system{};
    int length = sizeof(system);
    const SOCKET accepted =
        ::accept(ToSystemSocket(socket), reinterpret_cast<sockaddr*>(&system), &length);
    if (Kept(accepted != INVALID_SOCKET) && from != nullptr)
    {
        *from = FromSystem(system);
    }
    return ToHandle(accepted);
}

bool Platform::SocketConnect(SocketHandle socket, const SocketAddress& address)
{
    const sockaddr_in system = ToSystem(address);
    return Kept(::connect(ToSystemSocket(socket), reinterpret_cast<const sockaddr*>(&system),
                          sizeof(system)) != SOCKET_ERROR);
}

int Platform::SystemSocketSendTo(SocketHandle socket, const void* data, int length,
                                 const SocketAddress& to)
{
    const sockaddr_in system = ToSystem(to);
    const int sent = ::sendto(ToSystemSocket(socket), static_cast<const char*>(data), length, 0,
                              reinterpret_cast<const sockaddr*>(&system), sizeof(system));
    return Kept(sent != SOCKET_ERROR) ? sent : -1;
}

int Platform::SocketReceiveFrom(SocketHandle socket, void* buffer, int capacity,
                                SocketAddress* from)
{
    sockaddr_in system{};
    int length = sizeof(system);
    int received = ::recvfrom(ToSystemSocket(socket), static_cast<char*>(buffer), capacity, 0,
                              reinterpret_cast<sockaddr*>(&system), &length);
    // A datagram longer than the buffer fails here with its first bytes
    // delivered and the rest dropped; POSIX delivers the same bytes without
    // an error, which is what callers are promised.
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
    {
        received = capacity;
    }
    if (received != SOCKET_ERROR)
    {
        if (from != nullptr)
        {
            *from = FromSystem(system);
        }
        return received;
    }
    Kept(false);
    if (lastError == WSAECONNRESET && system.sin_port != 0)
    {
        const std::lock_guard<std::mutex> lock(socketsMutex);
        std::vector<SocketAddress>& reports = unreachableBySocket[socket];
        if (reports.size() < kUnreachableKept)
        {
            reports.push_back(FromSystem(system));
        }
    }
    return -1;
}

bool Platform::SocketLocalAddress(SocketHandle socket, SocketAddress* address)
{
    sockaddr_in system{};
    int length = sizeof(system);
    if (!Kept(::getsockname(ToSystemSocket(socket), reinterpret_cast<sockaddr*>(&system),
                            &length) != SOCKET_ERROR))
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
    if (!Kept(ready != SOCKET_ERROR))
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
    return Kept(::setsockopt(ToSystemSocket(socket), SOL_SOCKET, SO_RCVTIMEO,
                             reinterpret_cast<const char*>(&timeout),
                             sizeof(timeout)) != SOCKET_ERROR);
}

bool Platform::SocketDropCount(SocketHandle, std::uint64_t*)
{
    // Winsock keeps no such count for a socket.
    return false;
}

bool Platform::SocketEnableBroadcast(SocketHandle socket)
{
    const BOOL enable = TRUE;
    return Kept(::setsockopt(ToSystemSocket(socket), SOL_SOCKET, SO_BROADCAST,
                             reinterpret_cast<const char*>(&enable),
                             sizeof(enable)) != SOCKET_ERROR);
}

bool Platform::SocketSetDontFragment(SocketHandle socket)
{
    const DWORD on = 1;
    return Kept(::setsockopt(ToSystemSocket(socket), IPPROTO_IP, IP_DONTFRAGMENT,
                             reinterpret_cast<const char*>(&on), sizeof(on)) != SOCKET_ERROR);
}

int Platform::SocketReceiveBufferSize(SocketHandle socket, int bytes)
{
    if (bytes > 0 &&
        !Kept(::setsockopt(ToSystemSocket(socket), SOL_SOCKET, SO_RCVBUF,
                           reinterpret_cast<const char*>(&bytes), sizeof(bytes)) != SOCKET_ERROR))
    {
        return -1;
    }
    int size = 0;
    int length = sizeof(size);
    if (!Kept(::getsockopt(ToSystemSocket(socket), SOL_SOCKET, SO_RCVBUF,
                           reinterpret_cast<char*>(&size), &length) != SOCKET_ERROR))
    {
        return -1;
    }
    return size;
}

bool Platform::SocketErrorIsTimeout(int code)
{
    return code == WSAETIMEDOUT;
}

bool Platform::SocketReportUnreachable(SocketHandle socket)
{
    return SetConnectionResetReports(ToSystemSocket(socket), TRUE);
}

bool Platform::SocketErrorIsUnreachable(int code)
{
    return code == WSAECONNRESET;
}

bool Platform::SystemSocketTakeUnreachable(SocketHandle socket, SocketAddress* peer)
{
    const std::lock_guard<std::mutex> lock(socketsMutex);
    const auto found = unreachableBySocket.find(socket);
    if (found == unreachableBySocket.end() || found->second.empty())
    {
        return false;
    }
    *peer = found->second.front();
    found->second.erase(found->second.begin());
    return true;
}

int Platform::AddressTextToIPv4(const char* text, std::uint32_t* address)
{
    in_addr parsed{};
    const int result = text == nullptr ? 0 : inet_pton(AF_INET, text, &parsed);
    Kept(result != -1);
    if (result == 1)
    {
        *address = parsed.s_addr;
    }
    else if (result == 0)
    {
        lastError = WSAEINVAL;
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
