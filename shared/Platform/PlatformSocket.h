#pragma once

#include <cstdint>

// The socket seam: the networking classes use nothing but these functions.
namespace Platform
{
// Opaque socket handle; 0 means "no socket" on every platform.
using SocketHandle = std::uint64_t;
constexpr SocketHandle kNoSocket = 0;

constexpr std::uint16_t kAddressFamilyIPv4 = 2;

// Byte-for-byte the system's 16-byte IPv4 address record; port and address
// are kept in network byte order.
struct SocketAddress
{
    std::uint16_t family;
    std::uint16_t port;
    std::uint32_t address;
    std::uint8_t zero[8];
};
static_assert(sizeof(SocketAddress) == 16, "an IPv4 address record is 16 bytes");

enum class SocketKind
{
    Datagram, // UDP
    Stream,   // TCP
};

// Start-up and clean-up of the socket library, reference counted: every
// successful start-up needs one clean-up. Start-up returns 0 or an error code.
int SocketStartup();
void SocketCleanup();
int SocketStartupReferences();

// The last socket error of the calling thread, as a signed number.
int SocketLastError();

SocketHandle SocketOpen(SocketKind kind); // kNoSocket on failure
void SocketClose(SocketHandle socket);
// Wakes a thread blocked in SocketReceiveFrom on this socket.
void SocketShutdown(SocketHandle socket);
bool SocketBind(SocketHandle socket, const SocketAddress& address);
bool SocketListen(SocketHandle socket); // with the system's largest backlog
SocketHandle SocketAccept(SocketHandle socket, SocketAddress* from);
bool SocketConnect(SocketHandle socket, const SocketAddress& address);

// Bytes sent, or -1 on error.
int SocketSendTo(SocketHandle socket, const void* data, int length, const SocketAddress& to);
// Bytes received (0 after a shutdown), or -1 on error. Excess datagram bytes are dropped.
int SocketReceiveFrom(SocketHandle socket, void* buffer, int capacity, SocketAddress* from);

// The address the socket is bound to (the system's choice after binding port 0).
bool SocketLocalAddress(SocketHandle socket, SocketAddress* address);
// Waits until at least one of the count sockets has something to read, or
// until the time runs out (0 does not wait). Sets readable[i] for each socket
// that a receive would not block on; returns how many, 0 after the time ran
// out or an interrupted wait, -1 on error. One thread can serve many sockets
// this way without spinning.
int SocketWaitReadable(const SocketHandle* sockets, bool* readable, int count,
                       int timeoutMilliseconds);
// Lets a datagram socket send to broadcast addresses; the system refuses
// such sends otherwise.
bool SocketEnableBroadcast(SocketHandle socket);
// Makes receives give up with an error after the given time; 0 waits for ever.
bool SocketSetReceiveTimeout(SocketHandle socket, int milliseconds);
// Asks for a receive queue of the given size; the system may give less (its
// own limit) or count it otherwise. Returns the size it then reports, -1 on
// error; without bytes (0) only reports it.
int SocketReceiveBufferSize(SocketHandle socket, int bytes = 0);
// Sets the don't-fragment flag on every datagram the socket sends, whatever
// the path's MTU: Linux then gives no datagram an identity for its
// fragments, which it otherwise draws from a shared table for each one.
// Datagrams larger than the interface's MTU are refused, never split.
bool SocketSetDontFragment(SocketHandle socket);
// Datagrams the system dropped at the socket since it was opened (its
// receive queue full, or memory short), read without disturbing its traffic
// from any thread; false where the system does not tell (Windows).
bool SocketDropCount(SocketHandle socket, std::uint64_t* drops);
// Whether a receive's error code only means that its timeout ran out.
bool SocketErrorIsTimeout(int code);

// Asks the system to tell a datagram socket when one of the datagrams it sent
// found its port closed: a later receive then fails with an error for which
// SocketErrorIsUnreachable holds, and SocketTakeUnreachable names the port.
bool SocketReportUnreachable(SocketHandle socket);
bool SocketErrorIsUnreachable(int code);
// The address (IP and port) of one datagram the socket sent that found its
// port closed, taken from what the system kept; false when it keeps none.
// Never blocks.
bool SocketTakeUnreachable(SocketHandle socket, SocketAddress* peer);

// Dotted IPv4 text to a network-order address: 1 on success, 0 when the text
// is not an address (or is null), -1 on error. The system's conversion sets
// no error for a text that is not an address: here the last socket error then
// says invalid argument (EINVAL, WSAEINVAL), so that a caller can report it
// as any other failure.
int AddressTextToIPv4(const char* text, std::uint32_t* address);
// A host name (or dotted address) to its first IPv4 address, network order,
// asking the system's resolver (hosts file, DNS); false when it has none.
// May block while the resolver waits for an answer.
bool ResolveHostIPv4(const char* host, std::uint32_t* address);

std::uint16_t HostToNetwork16(std::uint16_t value);
std::uint16_t NetworkToHost16(std::uint16_t value);
} // namespace Platform
