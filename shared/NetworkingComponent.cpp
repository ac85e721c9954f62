/*
 * Gives the networking components their socket, packet stamping and receive thread. StartModule
 * comes first, then CreateSocket, and only then can a receive thread start, which the receivers
 * map ties to its component by socket. Incoming data passes through ReceiveDatagram and then
 * AcceptDatagram, which logs it and verifies the checksum. Outgoing packets are stamped before
 * SendStampedPacket, with numbers from a counter shared by the whole process.
 */
#include "NetworkingComponent.h"

#include "LogsManager.h"
#include "ThreadStruct.h"
#include "ThreadsManager.h"

#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

namespace
{
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Components whose receive thread runs, by the socket that thread reads.
std::mutex receiversMutex;
std::map<Platform::SocketHandle, Vorn::NetworkingComponent*> receivers;
} // namespace

std::atomic<std::uint32_t> Vorn::NetworkingComponent::nextMessageNumber{1};

Vorn::NetworkingComponent::NetworkingComponent()
{
    Uninit();
}

// Joins no thread: a derived class with a running receive thread has to stop it in its own
// destructor, before this one closes the socket under it.
Vorn::NetworkingComponent::~NetworkingComponent()
{
    // A component made for one send (the client's position reports) would
    // otherwise keep its socket and its start-up reference for good.
    if (sock != Platform::kNoSocket)
    {
        Platform::SocketClose(sock);
    }
    // One cleanup for each start-up still counted. Cleanup lowers the same count, so a reference
    // it gave back is not released again here.
    for (; moduleReferences > 0; --moduleReferences)
    {
        Platform::SocketCleanup();
    }
    Uninit();
}

// Only resets fields and releases nothing, so the socket must be closed before this runs or its
// handle is lost.
void Vorn::NetworkingComponent::Uninit()
{
    sock = Platform::kNoSocket;
    protocol = NetworkProtocol{};
    port = 0;
}

bool Vorn::NetworkingComponent::StartModule(NetworkProtocol protocol)
{
    this->protocol = protocol;
    const int result = Platform::SocketStartup();
    if (result != 0)
    {
        std::cerr << "NetworkingComponent(): Critical error, cannot start module. Error code: "
                  << result << std::endl;
        return false;
    }
    ++moduleReferences;
    return true;
}

bool Vorn::NetworkingComponent::CreateSocket()
{
    // The protocol was stored by StartModule, so calling this first would open a socket of the
    // default kind.
    sock = Platform::SocketOpen(protocol == NetworkProtocol::UDP ? Platform::SocketKind::Datagram
                                                                 : Platform::SocketKind::Stream);
    if (sock == Platform::kNoSocket)
    {
        std::cerr << "NetworkingComponent(): Socket error - Code: " << Platform::SocketLastError()
                  << std::endl;
        Cleanup();
        return false;
    }
    std::cout << "NetworkingComponent(): Socket initialized successfully" << std::endl;
    return true;
}

// Leaves the IP at 0 for the caller to fill in afterwards. The address holds the port in network
// byte order, while the member keeps the plain number for messages.
bool Vorn::NetworkingComponent::InitAddress(Platform::SocketAddress& address, int port)
{
    std::memset(&address, 0, sizeof(address));
    address.family = Platform::kAddressFamilyIPv4;
    address.port = Platform::HostToNetwork16(static_cast<std::uint16_t>(port));
    this->port = port;
    return true;
}

void Vorn::NetworkingComponent::Cleanup()
{
    Platform::SocketClose(sock);
    sock = Platform::kNoSocket;
    // Only a start-up of this component: another's must outlive it.
    if (moduleReferences > 0)
    {
        --moduleReferences;
        Platform::SocketCleanup();
    }
}

// FNV-1a over 64 bits: each byte is xored in before the multiplication, which wraps on purpose.
// For a first byte 0x61 the basis ends in 0x25 ^ 0x61 = 0x44 before it is multiplied. Null or
// empty data gives 0, not the basis.
std::uint64_t Vorn::NetworkingComponent::ComputeChecksum(const void* data, int length)
{
    if (data == nullptr || length <= 0)
    {
        return 0;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t hash = kFnvOffsetBasis;
    for (int index = 0; index < length; ++index)
    {
        hash ^= bytes[index];
        hash *= kFnvPrime;
    }
    return hash;
}

void Vorn::NetworkingComponent::StampPacket(Packet& packet, std::uint64_t clientID)
{
    // Reads the counter without advancing it. SendStampedPacket advances it once a packet has
    // left, so a number whose send failed is used again.
    StampPacket(packet, clientID, nextMessageNumber.load());
}

void Vorn::NetworkingComponent::StampPacket(Packet& packet, std::uint64_t clientID,
                                            std::uint32_t messageNumber)
{
    packet.GetHeader().clientID = clientID;
    packet.GetHeader().messageNumber = messageNumber;
    // Stamped last, once both header fields have their final values.
    packet.StampChecksum();
}

bool Vorn::NetworkingComponent::SendStampedPacket(Platform::SocketHandle socket,
                                                  const Packet& packet,
                                                  const Platform::SocketAddress& to,
                                                  bool trafficOnConsole, bool flushLine)
{
    const int sent = Platform::SocketSendTo(socket, packet.Bytes(), Packet::kWireSize, to);
    const bool left = sent >= 1;
    if (left)
    {
        ++nextMessageNumber;
    }
    // The error code is fetched before ReportSend writes to the console, since later system calls
    // could overwrite it.
    ReportSend(left, left ? 0 : Platform::SocketLastError(), trafficOnConsole, flushLine);
    return left;
}

void Vorn::NetworkingComponent::ReportSend(bool sent, int errorCode, bool trafficOnConsole,
                                           bool flushLine)
{
    if (!sent)
    {
        std::cerr << "NetworkingComponent(): Sending error with this code: " << errorCode
                  << std::endl;
        return;
    }
    if (trafficOnConsole)
    {
        std::cout << "NetworkingComponent(): Message of size " << Packet::kWireSize
                  << " bytes sent.\n";
        if (flushLine)
        {
            std::cout.flush();
        }
    }
}

// The lock covers the lookup only, not the use of the component. A receive thread can rely on its
// own entry, because StopReceiveThread joins the thread before erasing it.
Vorn::NetworkingComponent* Vorn::NetworkingComponent::FindReceiver(Platform::SocketHandle socket)
{
    const std::lock_guard<std::mutex> lock(receiversMutex);
    const auto found = receivers.find(socket);
    return found == receivers.end() ? nullptr : found->second;
}

ThreadStruct* Vorn::NetworkingComponent::StartReceiveThread(Platform::ThreadRoutine routine)
{
    // One reader per socket: a second thread could never be stopped.
    if (receiveThread != nullptr)
    {
        return receiveThread;
    }
    // A reader without a socket would fail every receive at once, for ever.
    if (sock == Platform::kNoSocket)
    {
        return nullptr;
    }
    // Still true from an earlier stop; left so, the new reader would quit before its first
    // receive.
    stopRequested.store(false);
    {
        const std::lock_guard<std::mutex> lock(receiversMutex);
        // Registered before the thread starts, so the thread can find its component from its first
        // instruction. The entry is taken out again below if no thread came of it.
        receivers[sock] = this;
    }
    receiveThread = ThreadsManager::GetInstance()->StartThread(routine, sock);
    if (receiveThread != nullptr && receiveThread->threadHandle == nullptr)
    {
        // No thread runs: nothing will ever read this record.
        ThreadsManager::GetInstance()->RemoveThread(receiveThread->threadID);
        receiveThread = nullptr;
    }
    if (receiveThread == nullptr)
    {
        const std::lock_guard<std::mutex> lock(receiversMutex);
        receivers.erase(sock);
    }
    return receiveThread;
}

// Starts a reader for UDP only; with TCP it prints the message and succeeds without any thread.
bool Vorn::NetworkingComponent::StartReceivingWith(Platform::ThreadRoutine routine)
{
    if (protocol == NetworkProtocol::UDP && StartReceiveThread(routine) == nullptr)
    {
        std::cerr << "NetworkingComponent(): Error during receive processus initialization, the "
                     "thread is null."
                  << std::endl;
        return false;
    }
    std::cout << "NetworkingComponent(): Waiting a message..." << std::endl;
    return true;
}

// Ends the reader in a fixed order: raise the flag, wake the blocked receive, join, then drop the
// record and the map entry. With the flag raised first, the woken thread reports Stopped instead
// of a socket error. Must not be called from the receive thread, which would then wait for itself.
void Vorn::NetworkingComponent::StopReceiveThread()
{
    if (receiveThread == nullptr)
    {
        return;
    }
    stopRequested.store(true);
    Platform::SocketShutdown(sock);
    Platform::JoinThread(receiveThread->threadHandle);
    // Cleared so that the record given to RemoveThread no longer names a thread already joined.
    receiveThread->threadHandle = nullptr;
    // Only now that the thread has ended may its record and log go.
    ThreadsManager::GetInstance()->RemoveThread(receiveThread->threadID);
    receiveThread = nullptr;
    const std::lock_guard<std::mutex> lock(receiversMutex);
    receivers.erase(sock);
}

Vorn::NetworkingComponent::ReceiveResult
Vorn::NetworkingComponent::ReceiveDatagram(ThreadStruct& thread, ReceiveState& state,
                                           int& length) const
{
    if (IsStopRequested())
    {
        return ReceiveResult::Stopped;
    }
    length = Platform::SocketReceiveFrom(static_cast<Platform::SocketHandle>(thread.parameter),
                                         state.buffer, kReceiveBufferSize, &state.from);
    // Asked again because the receive may have returned only on account of the shutdown; its
    // length then means nothing.
    if (IsStopRequested())
    {
        return ReceiveResult::Stopped;
    }
    // Only a negative length is an error; an empty datagram, length 0, goes on as Received.
    if (length < 0)
    {
        std::cout << "error" << Platform::SocketLastError() << std::endl;
        return ReceiveResult::Error;
    }
    return ReceiveResult::Received;
}

// Returns true only when the checksum matches, so a caller must not act on receivedPacket
// otherwise. A corrupted packet leaves its size line and corruptedSentence in the log, but no
// dump.
bool Vorn::NetworkingComponent::AcceptDatagram(ThreadStruct& thread, ReceiveState& state,
                                               int length, const std::string& corruptedSentence,
                                               bool trafficOnConsole)
{
    LogsManager& logs = *thread.logsManager;
    state.receivedPacket.CopyFrom(state.buffer, length);
    if (trafficOnConsole)
    {
        std::cout << "NetworkingComponentServer(): Message of size " << Packet::kWireSize
                  << " bytes received.\n";
        if (!logs.IsBatching())
        {
            std::cout.flush();
        }
    }
    // Built once on the first call and reused, which spares a string construction per datagram.
    static const std::string kSizeLine = "NetworkingComponent(): Message of size " +
                                         std::to_string(Packet::kWireSize) + " bytes received. \n";
    logs.Write(kSizeLine, true);

    std::uint64_t receivedChecksum = 0;
    if (!state.receivedPacket.VerifyChecksum(receivedChecksum))
    {
        WriteEvent(thread, corruptedSentence, true);
        return false;
    }
    state.receivedPacket.WriteDump(logs, receivedChecksum);
    return true;
}

// Puts the same text in the log either way. While the log is batching, the sentence joins the
// batch and the console is not flushed, which keeps the cost per packet low.
void Vorn::NetworkingComponent::WriteEvent(ThreadStruct& thread, const std::string& sentence,
                                           bool isError)
{
    LogsManager& logs = *thread.logsManager;
    std::ostream& console = isError ? std::cerr : std::cout;
    console << sentence << '\n';
    if (!logs.IsBatching())
    {
        console.flush();
        logs.Write(sentence + " \n", true);
        return;
    }
    logs.Append(sentence);
    logs.Append(" \n");
}
