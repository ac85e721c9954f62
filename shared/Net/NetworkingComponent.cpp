/*
 * Opens one socket for a derived component, stamps and sends packets over it, and runs the thread
 * that reads from it. StartModule comes before CreateSocket, since it stores the protocol that
 * picks the kind of socket. On the way out a packet goes through StampPacket, then
 * SendStampedPacket, which moves the process-wide message counter on. On the way in,
 * StartReceiveThread registers the component under its socket, the thread finds it again in
 * RunReceiveLoop, and each datagram goes to a handler that can check it with AcceptDatagram. The
 * receivers map is shared by all components and guarded by receiversMutex.
 */
#include "Net/NetworkingComponent.h"

#include "Logs/LogsManager.h"
#include "Logs/ThreadStruct.h"
#include "Logs/ThreadsManager.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformSocketBatch.h"
#include "Util/ProgramSettings.h"

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
// ComputeChecksum and ComputeChecksums share this pair, so both give the same value for the same
// bytes.
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Components whose receive thread runs, by the socket that thread reads.
std::mutex receiversMutex;
// The map does not own its components. StopReceiveThread has to erase an entry before its
// component is destroyed, because the thread uses the pointer without holding the lock.
std::map<Platform::SocketHandle, Vorn::NetworkingComponent*> receivers;
} // namespace

// After 4294967295 the unsigned counter wraps to 0, which IsNewer still takes as newer: 0 -
// 4294967295 is 1 in 32 bits.
std::atomic<std::uint32_t> Vorn::NetworkingComponent::nextMessageNumber{1};

Vorn::NetworkingComponent::NetworkingComponent()
{
    Uninit();
}

// Does not join a receive thread: by the time this runs the derived part is gone, so the derived
// destructor has to stop the thread before.
Vorn::NetworkingComponent::~NetworkingComponent()
{
    // A component made for one send (the client's position reports) would
    // otherwise keep its socket and its start-up reference for good.
    if (sock != Platform::kNoSocket)
    {
        Platform::SocketClose(sock);
    }
    // The count is one per successful StartModule, less one per Cleanup, so repeated start-ups are
    // each paired with a clean-up here.
    for (; moduleReferences > 0; --moduleReferences)
    {
        Platform::SocketCleanup();
    }
    Uninit();
}

// Only resets the fields. A socket still held must be closed first, as its handle is lost here.
void Vorn::NetworkingComponent::Uninit()
{
    sock = Platform::kNoSocket;
    // Gives 0, which is neither UDP nor TCP, until StartModule stores a real protocol.
    protocol = NetworkProtocol{};
    port = 0;
}

// The protocol is stored even when the start-up fails, but only a success counts as a reference to
// give back later.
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

// A failure also gives back a start-up reference through Cleanup, so a new attempt has to begin
// with StartModule again.
bool Vorn::NetworkingComponent::CreateSocket()
{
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

// Leaves the IP address itself at zero for the caller to fill in afterwards; calling this later
// would wipe it. The port must lie between 0 and 65535, since the cast keeps the low 16 bits:
// 65537 would become 1 in the address while this->port kept 65537.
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
    // Without this reset the destructor would close the same handle a second time.
    sock = Platform::kNoSocket;
    // Only a start-up of this component: another's must outlive it.
    if (moduleReferences > 0)
    {
        --moduleReferences;
        Platform::SocketCleanup();
    }
}

std::uint64_t Vorn::NetworkingComponent::ComputeChecksum(const void* data, int length)
{
    // Returns 0 rather than the offset basis, which is what the loop would give for no bytes.
    if (data == nullptr || length <= 0)
    {
        return 0;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t hash = kFnvOffsetBasis;
    for (int index = 0; index < length; ++index)
    {
        // XOR before multiply is what makes this FNV-1a, and the product is meant to wrap at 64
        // bits. The single byte 0x61 gives 0xaf63dc4c8601ec8c.
        hash ^= bytes[index];
        hash *= kFnvPrime;
    }
    return hash;
}

void Vorn::NetworkingComponent::ComputeChecksums(const void* const records[kChecksumLanes],
                                                 int length,
                                                 std::uint64_t checksums[kChecksumLanes])
{
    static_assert(kChecksumLanes == 4, "the loop below keeps four chains");
    bool usable = length > 0;
    for (int lane = 0; lane < kChecksumLanes; ++lane)
    {
        usable = usable && records[lane] != nullptr;
    }
    // One null record, or a length of 0 or less, sends all lanes through the single version: the
    // null ones get 0 and the others still get their normal checksum.
    if (!usable)
    {
        for (int lane = 0; lane < kChecksumLanes; ++lane)
        {
            checksums[lane] = ComputeChecksum(records[lane], length);
        }
        return;
    }
    const unsigned char* const bytes0 = static_cast<const unsigned char*>(records[0]);
    const unsigned char* const bytes1 = static_cast<const unsigned char*>(records[1]);
    const unsigned char* const bytes2 = static_cast<const unsigned char*>(records[2]);
    const unsigned char* const bytes3 = static_cast<const unsigned char*>(records[3]);
    // Four named chains, not an array: they must stay in registers.
    std::uint64_t hash0 = kFnvOffsetBasis;
    std::uint64_t hash1 = kFnvOffsetBasis;
    std::uint64_t hash2 = kFnvOffsetBasis;
    std::uint64_t hash3 = kFnvOffsetBasis;
    // Each lane takes the same step as ComputeChecksum. A change to one has to be made in the
    // other, or a record's checksum would depend on which of them computed it.
    for (int index = 0; index < length; ++index)
    {
        hash0 = (hash0 ^ bytes0[index]) * kFnvPrime;
        hash1 = (hash1 ^ bytes1[index]) * kFnvPrime;
        hash2 = (hash2 ^ bytes2[index]) * kFnvPrime;
        hash3 = (hash3 ^ bytes3[index]) * kFnvPrime;
    }
    checksums[0] = hash0;
    checksums[1] = hash1;
    checksums[2] = hash2;
    checksums[3] = hash3;
}

// Reads the counter without moving it on. With the counter at 7, a packet whose send fails leaves
// it there, and the next packet is stamped 7 again.
void Vorn::NetworkingComponent::StampPacket(Packet& packet, std::uint64_t clientID)
{
    StampPacket(packet, clientID, nextMessageNumber.load());
}

void Vorn::NetworkingComponent::StampPacket(Packet& packet, std::uint64_t clientID,
                                            std::uint32_t messageNumber)
{
    packet.GetHeader().clientID = clientID;
    packet.GetHeader().messageNumber = messageNumber;
    // Comes last so that the checksum is taken with the new id and number in place; a field
    // changed after this would no longer match it.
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
    // The error code is fetched before anything is printed, since console output could replace the
    // system's last error.
    ReportSend(left, left ? 0 : Platform::SocketLastError(), trafficOnConsole, flushLine);
    return left;
}

// Errors are printed whatever trafficOnConsole says; the flag silences only the line for a packet
// that left.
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
        ReportSent(1, flushLine);
    }
}

void Vorn::NetworkingComponent::ReportSent(int count, bool flushLine)
{
    // A relay writes one line per copy: the lines of a batch go out in one
    // write of text made once, not formatted line by line through the
    // stream, which cost more than the bytes themselves.
    constexpr int kLinesAtOnce = 64;
    // Built once, on the first call, and only read afterwards, so threads can share it.
    static const std::string kLines = []
    {
        const std::string line = "NetworkingComponent(): Message of size " +
                                 std::to_string(Packet::kWireSize) + " bytes sent.\n";
        std::string lines;
        for (int index = 0; index < kLinesAtOnce; ++index)
        {
            lines += line;
        }
        return lines;
    }();
    // All the lines have the same length, so the division is exact and a prefix of lineLength *
    // lines ends on a line end.
    const std::size_t lineLength = kLines.size() / kLinesAtOnce;
    // A count of 150 is written as 64, 64 and 22 lines. A count of 0 writes none, but the flush
    // below still happens if asked for.
    for (int left = count; left > 0; left -= kLinesAtOnce)
    {
        const int lines = left < kLinesAtOnce ? left : kLinesAtOnce;
        std::cout.write(kLines.data(), static_cast<std::streamsize>(lineLength * lines));
    }
    if (flushLine)
    {
        std::cout.flush();
    }
}

// Returns null for a socket that is not registered. The lock covers only the lookup; the pointer
// stays good for a receive thread because its component joins it before unregistering.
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
    // Clears the request left by an earlier StopReceiveThread, otherwise a restarted loop would
    // end at once.
    stopRequested.store(false);
    {
        const std::lock_guard<std::mutex> lock(receiversMutex);
        // Has to happen before the thread starts: RunReceiveLoop returns at once if it does not
        // find its socket here.
        receivers[sock] = this;
    }
    receiveThread = ThreadsManager::GetInstance()->StartThread(routine, sock);
    if (receiveThread != nullptr && receiveThread->threadHandle == nullptr)
    {
        // No thread runs: nothing will ever read this record.
        ThreadsManager::GetInstance()->RemoveThread(receiveThread->threadID);
        receiveThread = nullptr;
    }
    // Reached both when StartThread gave no record and when its record had no thread; either way
    // the registration above is undone.
    if (receiveThread == nullptr)
    {
        const std::lock_guard<std::mutex> lock(receiversMutex);
        receivers.erase(sock);
    }
    return receiveThread;
}

bool Vorn::NetworkingComponent::StartReceivingWith(Platform::ThreadRoutine routine)
{
    // With TCP no thread is started and the result is still true, so success does not mean that
    // IsReceiving is true.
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

void Vorn::NetworkingComponent::StopReceiveThread()
{
    if (receiveThread == nullptr)
    {
        return;
    }
    // The flag goes up before the shutdown wakes the thread; the other way round, the loop could
    // find no request and go back to a blocking receive.
    stopRequested.store(true);
    Platform::SocketShutdown(sock);
    Platform::JoinThread(receiveThread->threadHandle);
    receiveThread->threadHandle = nullptr;
    // Only now that the thread has ended may its record and log go.
    ThreadsManager::GetInstance()->RemoveThread(receiveThread->threadID);
    receiveThread = nullptr;
    const std::lock_guard<std::mutex> lock(receiversMutex);
    // The entry is found by sock, so this must run before Cleanup or Uninit resets that field.
    receivers.erase(sock);
}

namespace
{
// The datagrams of one batched receive: the system fills the slots, then
// each is handled in turn through the loop's one ReceiveState.
struct ReceiveSlots
{
    unsigned char buffers[Vorn::NetworkingComponent::kReceiveBatchSize]
                         [Vorn::NetworkingComponent::kReceiveBufferSize];
    Platform::ReceivedDatagram datagrams[Vorn::NetworkingComponent::kReceiveBatchSize];
};

void FlushOutput(LogsManager& logs)
{
    logs.Flush();
    std::cout.flush();
}
} // namespace

void Vorn::NetworkingComponent::RunReceiveLoop(void* threadStruct, DatagramHandler onDatagram)
{
    ThreadStruct& thread = *static_cast<ThreadStruct*>(threadStruct);
    const Platform::SocketHandle socket = static_cast<Platform::SocketHandle>(thread.parameter);
    const NetworkingComponent* owner = FindReceiver(socket);
    if (owner == nullptr)
    {
        // The component is not registered, so there is nobody to hand datagrams to.
        return;
    }
    const std::unique_ptr<ReceiveState> state = std::make_unique<ReceiveState>();
    // The buffers alone take 64 * 1400 = 89600 bytes, which the heap holds here instead of the
    // thread's stack.
    const std::unique_ptr<ReceiveSlots> slots = std::make_unique<ReceiveSlots>();
    for (int index = 0; index < kReceiveBatchSize; ++index)
    {
        slots->datagrams[index].buffer = slots->buffers[index];
        // The same size as state->buffer, so a datagram that fits its slot also fits the copy made
        // below.
        slots->datagrams[index].capacity = kReceiveBufferSize;
    }
    LogsManager& logs = *thread.logsManager;
    logs.SetBatching(true);
    std::uint32_t lastFlush = Platform::GetMilliseconds();
    while (!owner->IsStopRequested())
    {
        // The first call does not wait. Only when it finds nothing are the lines flushed and a
        // second call made that sleeps until something arrives.
        int count =
            Platform::SocketReceiveBatch(socket, slots->datagrams, kReceiveBatchSize, false);
        if (count == 0)
        {
            // Nothing waits: a good moment to write, before sleeping.
            FlushOutput(logs);
            lastFlush = Platform::GetMilliseconds();
            count = Platform::SocketReceiveBatch(socket, slots->datagrams, kReceiveBatchSize, true);
        }
        // Checked again because the shutdown in StopReceiveThread ends the blocking call; what
        // that call returned is then neither reported as an error nor handled.
        if (owner->IsStopRequested())
        {
            break;
        }
        if (count < 0)
        {
            const int code = Platform::SocketLastError();
            const ProgramSettings::ClientIdleHandler idle = ProgramSettings::Get().handleClientIdle;
            // A wake-up asked for (a receive timeout) is no error.
            if (idle != nullptr && Platform::SocketErrorIsTimeout(code))
            {
                idle(&logs);
            }
            else
            {
                std::cout << "error" << code << std::endl;
            }
        }
        // A negative count skips this loop, so after an error or a timeout only the flush check
        // below still runs.
        for (int index = 0; index < count; ++index)
        {
            const Platform::ReceivedDatagram& datagram = slots->datagrams[index];
            std::memcpy(state->buffer, datagram.buffer, static_cast<std::size_t>(datagram.length));
            state->from = datagram.from;
            onDatagram(*owner, thread, *state, datagram.length);
        }
        const std::uint32_t now = Platform::GetMilliseconds();
        // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFFF0 to
        // 0x00000064 it gives 0x74, or 116, and the flush is due.
        if (now - lastFlush >= kFlushEveryMilliseconds)
        {
            FlushOutput(logs);
            lastFlush = now;
        }
    }
    // The break above skips the timed flush, so lines still held are written here, before batching
    // is switched off.
    FlushOutput(logs);
    logs.SetBatching(false);
}

bool Vorn::NetworkingComponent::AcceptDatagram(ThreadStruct& thread, ReceiveState& state,
                                               int length, const std::string& corruptedSentence,
                                               bool trafficOnConsole)
{
    LogsManager& logs = *thread.logsManager;
    // The copy comes first because the checksum is verified on receivedPacket, not on the raw
    // buffer.
    state.receivedPacket.CopyFrom(state.buffer, length);
    if (trafficOnConsole)
    {
        static const std::string kReceivedLine = "NetworkingComponentServer(): Message of size " +
                                                 std::to_string(Packet::kWireSize) +
                                                 " bytes received.\n";
        std::cout.write(kReceivedLine.data(), static_cast<std::streamsize>(kReceivedLine.size()));
        // While the log is batching, the line is left for FlushOutput in RunReceiveLoop; otherwise
        // nothing else would flush it soon.
        if (!logs.IsBatching())
        {
            std::cout.flush();
        }
    }
    static const std::string kSizeLine = "NetworkingComponent(): Message of size " +
                                         std::to_string(Packet::kWireSize) + " bytes received. \n";
    logs.Write(kSizeLine, true);

    std::uint64_t receivedChecksum = 0;
    // Also fills receivedChecksum, which the dump below writes out.
    if (!state.receivedPacket.VerifyChecksum(receivedChecksum))
    {
        WriteEvent(thread, corruptedSentence, true);
        return false;
    }
    state.receivedPacket.WriteDump(logs, receivedChecksum);
    return true;
}

// Events marked as errors go to std::cerr, others to std::cout; the log text is the same for both.
void Vorn::NetworkingComponent::WriteEvent(ThreadStruct& thread, const std::string& sentence,
                                           bool isError, bool onConsole)
{
    LogsManager& logs = *thread.logsManager;
    std::ostream& console = isError ? std::cerr : std::cout;
    if (onConsole)
    {
        console << sentence << '\n';
    }
    if (!logs.IsBatching())
    {
        if (onConsole)
        {
            console.flush();
        }
        logs.Write(sentence + " \n", true);
        return;
    }
    // Two appends leave the same text as the Write above without building a joined string for each
    // event.
    logs.Append(sentence);
    logs.Append(" \n");
}
