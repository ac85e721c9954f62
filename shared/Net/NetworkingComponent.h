#pragma once

#include "Logs/ThreadStruct.h"
#include "Net/NetworkProtocol.h"
#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Vorn
{
// Base of the two socket components: transport, socket library start-up, one
// IPv4 socket, address records, checksum and the process's message counter.
// A component owns its socket and its start-up references: destruction
// releases both (a derived component stops its threads first).
class NetworkingComponent
{
public:
    NetworkingComponent();
    virtual ~NetworkingComponent();
    NetworkingComponent(const NetworkingComponent&) = delete;
    NetworkingComponent& operator=(const NetworkingComponent&) = delete;

    virtual bool Setup(const char* ipAddress, int port) = 0;

    bool StartModule(NetworkProtocol protocol);
    // A socket already held is overwritten, not closed.
    bool CreateSocket();
    bool InitAddress(Platform::SocketAddress& address, int port);
    // Closes the socket and releases one start-up reference.
    void Cleanup();

    // 64-bit FNV-1a; 0 for a null pointer or an empty range.
    static std::uint64_t ComputeChecksum(const void* data, int length);
    // ComputeChecksum of kChecksumLanes records of the same length at once.
    // One FNV-1a chain waits on each multiply before the next byte; chains
    // of different records do not wait on each other, so side by side they
    // cost little more than one.
    static constexpr int kChecksumLanes = 4;
    static void ComputeChecksums(const void* const records[kChecksumLanes], int length,
                                 std::uint64_t checksums[kChecksumLanes]);

    // What every sent packet carries, whoever sends it: the given client id,
    // the process's next message number and the checksum over the result.
    static void StampPacket(Packet& packet, std::uint64_t clientID);
    // The same with a number of the caller's choosing, for copies stamped
    // ahead of a batched send.
    static void StampPacket(Packet& packet, std::uint64_t clientID, std::uint32_t messageNumber);
    // Sends a stamped packet as one datagram and says how it went; only a
    // packet that left moves the process's message number on. The "sent"
    // line goes to the console unless trafficOnConsole is false; without
    // flushLine it waits in the console's buffer for the writer's next flush.
    static bool SendStampedPacket(Platform::SocketHandle socket, const Packet& packet,
                                  const Platform::SocketAddress& to, bool trafficOnConsole = true,
                                  bool flushLine = true);
    // What a send says on the console: the "sent" line for a packet that left
    // (when trafficOnConsole), the error line with its code for one that did
    // not.
    static void ReportSend(bool sent, int errorCode, bool trafficOnConsole, bool flushLine);
    // The "sent" line of count packets that left, written at once.
    static void ReportSent(int count, bool flushLine);

    Platform::SocketHandle GetSocket() const { return sock; }
    NetworkProtocol GetProtocol() const { return protocol; }
    int GetPort() const { return port; }

    // Next number stamped by a send; one counter per process, starting at 1.
    static std::atomic<std::uint32_t> nextMessageNumber;

    // One received datagram, as both receive loops keep it for their life.
    struct ReceiveState
    {
        Platform::SocketAddress from{};
        Packet receivedPacket;
        unsigned char buffer[1400];
    };
    static constexpr int kReceiveBufferSize = 1400;
    // Datagrams taken from the socket per call by a receive loop.
    static constexpr int kReceiveBatchSize = 64;

protected:
    void Uninit();

    // Receive threads are handed only their socket (ThreadStruct::parameter);
    // they find the component that started them by it. A component stays
    // registered from before its thread starts until after it was joined.
    static NetworkingComponent* FindReceiver(Platform::SocketHandle socket);
    // Starts the routine through the ThreadsManager with sock as parameter.
    ThreadStruct* StartReceiveThread(Platform::ThreadRoutine routine);
    // In UDP, starts the routine as the receive thread; in every protocol
    // then says that the component waits for messages.
    bool StartReceivingWith(Platform::ThreadRoutine routine);
    // Wakes the blocked receive, joins the thread, then unregisters it. Never
    // called by the receive thread itself.
    void StopReceiveThread();
    bool IsStopRequested() const { return stopRequested.load(); }
    bool IsReceiving() const { return receiveThread != nullptr; }

    // Copies the datagram into receivedPacket, writes the size lines and
    // checks the checksum: a mismatch writes the corrupted sentence and
    // returns false; a valid packet is dumped and returns true. Without
    // trafficOnConsole the size line goes to the log only.
    static bool AcceptDatagram(ThreadStruct& thread, ReceiveState& state, int length,
                               const std::string& corruptedSentence, bool trafficOnConsole = true);
    // An event line: to the console with a line end (unless onConsole is
    // false), to the log with " \n". A thread whose log batches its writes
    // leaves its console lines unflushed too: both are flushed together.
    static void WriteEvent(ThreadStruct& thread, const std::string& sentence, bool isError,
                           bool onConsole = true);

    // Console and log lines of a receive loop wait in memory while datagrams
    // keep coming, but never longer than this; they are written whenever
    // none is waiting, and when the loop stops.
    static constexpr std::uint32_t kFlushEveryMilliseconds = 100;

    using DatagramHandler = void (*)(const NetworkingComponent& component, ThreadStruct& thread,
                                     ReceiveState& state, int length);
    // The body of a receive thread: finds the component that started the
    // thread, then hands every datagram received to onDatagram, with that
    // component, until the component stops the thread. The thread's log
    // keeps its file open and gathers its lines for the flushes above: a
    // thread that logs a dozen lines per datagram must not open and close
    // its file for each.
    static void RunReceiveLoop(void* threadStruct, DatagramHandler onDatagram);

    Platform::SocketHandle sock;
    NetworkProtocol protocol;
    std::int32_t port;

private:
    int moduleReferences = 0;
    ThreadStruct* receiveThread = nullptr;
    std::atomic<bool> stopRequested{false};
};
} // namespace Vorn
