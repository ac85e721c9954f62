/*
 * Exchanges datagrams over a bound socket, and gives tests figures to compare with: checksums, log
 * texts, and process and socket counts read from /proc. ReceivePacketOfType loops on
 * ReceivePacket, which takes its bytes from Receive, so one handle and its timeout serve all
 * three. MakeSentPacket and HasValidChecksum meet in ReferenceChecksum, each hashing the packet
 * with its checksum field at zero.
 */
#include "UdpTestSocket.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

UdpTestSocket::UdpTestSocket(const char* localAddress)
{
    // Paired with SocketCleanup in the destructor, which also runs after a failed open or bind
    // because the constructor returns normally.
    Platform::SocketStartup();
    handle = Platform::SocketOpen(Platform::SocketKind::Datagram);
    if (handle == Platform::kNoSocket)
    {
        return;
    }
    // Port 0 lets the system choose a free port; reading the address back is what gives LocalPort
    // the real number.
    if (!Platform::SocketBind(handle, LoopbackAddress(0, localAddress)) ||
        !Platform::SocketLocalAddress(handle, &local))
    {
        Platform::SocketClose(handle);
        handle = Platform::kNoSocket;
    }
}

UdpTestSocket::~UdpTestSocket()
{
    Platform::SocketClose(handle);
    Platform::SocketCleanup();
}

std::uint16_t UdpTestSocket::LocalPort() const
{
    return Platform::NetworkToHost16(local.port);
}

bool UdpTestSocket::SendBytes(const void* data, int length, const Platform::SocketAddress& to)
{
    return Platform::SocketSendTo(handle, data, length, to) == length;
}

bool UdpTestSocket::SendPacket(const Packet& packet, const Platform::SocketAddress& to)
{
    return SendBytes(packet.Bytes(), Packet::kWireSize, to);
}

std::vector<unsigned char> UdpTestSocket::Receive(int timeoutMilliseconds,
                                                  Platform::SocketAddress* from)
{
    std::vector<unsigned char> buffer(2048);
    Platform::SocketSetReceiveTimeout(handle, timeoutMilliseconds);
    const int received =
        Platform::SocketReceiveFrom(handle, buffer.data(), static_cast<int>(buffer.size()), from);
    // A failed or timed-out receive and an empty datagram look the same to the caller: an empty
    // vector.
    buffer.resize(received < 0 ? 0 : static_cast<std::size_t>(received));
    return buffer;
}

bool UdpTestSocket::ReceivePacket(Packet& packet, int timeoutMilliseconds,
                                  Platform::SocketAddress* from)
{
    const std::vector<unsigned char> bytes = Receive(timeoutMilliseconds, from);
    // The size is checked before the copy, so a false return leaves the caller's packet untouched.
    if (bytes.size() != static_cast<std::size_t>(Packet::kWireSize))
    {
        return false;
    }
    packet.CopyFrom(bytes.data(), Packet::kWireSize);
    return true;
}

bool UdpTestSocket::ReceivePacketOfType(Packet& packet, MessageType type, int timeoutMilliseconds,
                                        Platform::SocketAddress* from)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;)
    {
        // The time left is worked out again each round, so skipped packets do not extend the wait:
        // with 500 ms, a packet of another type after 200 ms leaves 300. Skipped packets still
        // overwrite packet, and from where it is given. The cast cuts fractions, so less than a
        // millisecond counts as none.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
        {
            return false;
        }
        if (ReceivePacket(packet, static_cast<int>(left), from) &&
            packet.GetHeader().messageType == type)
        {
            return true;
        }
    }
}

// Takes the port in host order and stores it in network order.
Platform::SocketAddress LoopbackAddress(std::uint16_t port, const char* text)
{
    Platform::SocketAddress address{};
    address.family = Platform::kAddressFamilyIPv4;
    address.port = Platform::HostToNetwork16(port);
    Platform::AddressTextToIPv4(text, &address.address);
    return address;
}

std::uint16_t FreeLoopbackPort()
{
    // The probe's destructor releases the port after the return value is read. Nothing reserves it
    // afterwards, so the caller should bind it soon.
    const UdpTestSocket probe;
    return probe.LocalPort();
}

std::uint64_t ReferenceChecksum(const unsigned char* data, std::size_t length)
{
    // No input gives 0, not the starting value that the loop would leave unchanged.
    if (data == nullptr || length == 0)
    {
        return 0;
    }
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t index = 0; index < length; ++index)
    {
        // The order matters: XOR before multiplying is FNV-1a, the reverse is FNV-1. The unsigned
        // product wraps modulo 2^64, as the hash needs.
        hash ^= data[index];
        hash *= 1099511628211ULL;
    }
    return hash;
}

Packet MakeSentPacket(std::uint64_t clientID, MessageType type, const char* message,
                      std::uint32_t messageNumber, std::uint32_t entityID, std::uint64_t playerUUID,
                      float x, float y)
{
    Packet packet;
    packet.Init(clientID, type, message, entityID);
    packet.GetBody().playerUUID = playerUUID;
    packet.GetBody().position = Vector2<float>(x, y);
    packet.GetHeader().messageNumber = messageNumber;
    // The checksum covers the whole packet, its own field included, so that field is zeroed first
    // and the hash taken last. A change to the packet after this makes the checksum stale.
    packet.GetHeader().checksum = 0;
    packet.GetHeader().checksum = ReferenceChecksum(packet.Bytes(), Packet::kWireSize);
    return packet;
}

bool HasValidChecksum(const Packet& packet)
{
    unsigned char bytes[Packet::kWireSize];
    std::memcpy(bytes, packet.Bytes(), sizeof(bytes));
    // Blanks the checksum's place, bytes 8 to 15, in a copy, so the packet itself stays as
    // received and the hash sees what the sender hashed.
    std::memset(bytes + 8, 0, 8);
    return ReferenceChecksum(bytes, sizeof(bytes)) == packet.GetHeader().checksum;
}

int CountOpenDescriptors(int pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
    {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(directory))
    {
        // Skips the "." and ".." entries; descriptors are listed by number.
        if (entry->d_name[0] != '.')
        {
            ++count;
        }
    }
    closedir(directory);
    // Reading our own directory holds one more descriptor open, which is listed too: six entries
    // seen mean five held before the call.
    return count - (pid == getpid() ? 1 : 0);
}

long ResidentKilobytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
    {
        // With position 0, rfind tests only the start of the line. stol then skips the blanks
        // before the number and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
        {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double CpuSeconds(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program's name, in parentheses, may hold spaces: the fields are
    // counted from its end. utime and stime are the 14th and 15th.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
    {
        return -1.0;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    // The first field after the name is the third, so eleven reads drop fields 3 to 13 and leave
    // the stream at utime.
    for (int field = 3; field < 14; ++field)
    {
        fields >> skipped;
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(fields >> user >> system))
    {
        return -1.0;
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 150 user and 100 system make 2.5
    // seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

UdpSocketCounters ReadUdpSocketCounters(const Platform::SocketAddress& local)
{
    // A line: "sl local rem st tx_queue:rx_queue tr:when retrnsmt uid timeout
    // inode ref pointer drops", with the local address as the hexadecimal
    // value of the network-order word, then ":" and the port in hexadecimal.
    UdpSocketCounters counters;
    std::ifstream table("/proc/net/udp");
    std::string line;
    // The first line holds the column headings.
    std::getline(table, line);
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot;
        std::string localText;
        std::string remote;
        std::string state;
        std::string queues;
        fields >> slot >> localText >> remote >> state >> queues;
        const std::size_t colon = localText.find(':');
        const std::size_t queuesColon = queues.find(':');
        if (colon == std::string::npos || queuesColon == std::string::npos)
        {
            continue;
        }
        const unsigned long address = std::stoul(localText.substr(0, colon), nullptr, 16);
        const unsigned long port = std::stoul(localText.substr(colon + 1), nullptr, 16);
        if (address != local.address || port != Platform::NetworkToHost16(local.port))
        {
            continue;
        }
        std::string skipped;
        // Drops the seven fields from tr:when to pointer, so that the next read is drops.
        for (int field = 0; field < 7; ++field)
        {
            fields >> skipped;
        }
        std::uint64_t drops = 0;
        fields >> drops;
        counters.found = true;
        // The part after the colon is the receive queue, in hexadecimal: 00000000:00000300 gives
        // 768.
        counters.queuedBytes = std::stoull(queues.substr(queuesColon + 1), nullptr, 16);
        counters.drops = drops;
        return counters;
    }
    return counters;
}

std::string Banner(int threadNumber)
{
    const std::string equals = std::string(83, '=') + " \n";
    return "\n\n\n\n\n\n\n" + equals + "================== Thread[" + std::to_string(threadNumber) +
           "] started. ================== \n" + equals;
}

// The message type is printed as its number, not as a name.
std::string Dump(const Packet& received)
{
    const PacketHeader& header = received.GetHeader();
    const PacketBody& body = received.GetBody();
    return "========= [RECEIVE] ========== \nChecksum: " + std::to_string(header.checksum) +
           "\nFrom clientID: " + std::to_string(header.clientID) +
           "\nMessageNumber: " + std::to_string(header.messageNumber) +
           "\nMessageType: " + std::to_string(static_cast<unsigned>(header.messageType)) +
           "\nMessage: " + body.MessageText() + "\nPlayerUUID: " + std::to_string(body.playerUUID) +
           "\nEntityID: " + std::to_string(body.entityID) + "\n=================== \n";
}
