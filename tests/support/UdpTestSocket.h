#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"

#include <cstdint>
#include <string>
#include <vector>

// A test's own UDP endpoint on a loopback address, made with the platform
// functions the programs use. Receives give up after a timeout instead of
// hanging a test.
class UdpTestSocket
{
public:
    explicit UdpTestSocket(const char* localAddress = "127.0.0.1");
    ~UdpTestSocket();
    UdpTestSocket(const UdpTestSocket&) = delete;
    UdpTestSocket& operator=(const UdpTestSocket&) = delete;

    bool IsOpen() const { return handle != Platform::kNoSocket; }
    // For waiting on many sockets at once (Platform::SocketWaitReadable).
    Platform::SocketHandle Handle() const { return handle; }
    const Platform::SocketAddress& LocalAddress() const { return local; }
    std::uint16_t LocalPort() const;

    bool SendBytes(const void* data, int length, const Platform::SocketAddress& to);
    bool SendPacket(const Packet& packet, const Platform::SocketAddress& to);
    // Bytes of the next datagram, or an empty vector after the timeout.
    std::vector<unsigned char> Receive(int timeoutMilliseconds,
                                       Platform::SocketAddress* from = nullptr);
    // The next datagram as a packet; false after the timeout or for a
    // datagram that is not exactly one packet.
    bool ReceivePacket(Packet& packet, int timeoutMilliseconds,
                       Platform::SocketAddress* from = nullptr);
    // The next packet of that type, the others skipped; false when none came
    // within the whole timeout, however many others did.
    bool ReceivePacketOfType(Packet& packet, MessageType type, int timeoutMilliseconds,
                             Platform::SocketAddress* from = nullptr);

private:
    Platform::SocketHandle handle = Platform::kNoSocket;
    Platform::SocketAddress local{};
};

Platform::SocketAddress LoopbackAddress(std::uint16_t port, const char* text = "127.0.0.1");
// A loopback port that nothing was bound to a moment ago; 0 when the system
// gave none.
std::uint16_t FreeLoopbackPort();

// Independent of the code under test: FNV-1a as the protocol defines it.
std::uint64_t ReferenceChecksum(const unsigned char* data, std::size_t length);

// A packet as a client sends it: Init, then the stamping of a send, with
// the given message number.
Packet MakeSentPacket(std::uint64_t clientID, MessageType type, const char* message,
                      std::uint32_t messageNumber, std::uint32_t entityID = 0,
                      std::uint64_t playerUUID = 0, float x = 0.0f, float y = 0.0f);

// Checksum of the packet's bytes computed as the receiver checks them.
bool HasValidChecksum(const Packet& packet);

// Texts the programs write into their logs, built independently of the code
// under test: a thread's start banner and a received packet's dump.
std::string Banner(int threadNumber);
std::string Dump(const Packet& received);

// Number of open descriptors of a process, from /proc.
int CountOpenDescriptors(int pid);
// Resident memory of a process (VmRSS) in kilobytes, from /proc; -1 when
// unknown.
long ResidentKilobytes(int pid);
// Processor time a process has used so far, user and system, in seconds, from
// /proc; -1 when unknown.
double CpuSeconds(int pid);

// What the system says, in /proc, of the UDP socket of any process bound to
// this local IPv4 address and port: bytes waiting to be read, and datagrams it
// dropped, mostly because its receive queue was full.
struct UdpSocketCounters
{
    bool found = false;
    std::uint64_t queuedBytes = 0;
    std::uint64_t drops = 0;
};
UdpSocketCounters ReadUdpSocketCounters(const Platform::SocketAddress& local);
