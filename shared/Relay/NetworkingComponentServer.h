#pragma once

#include "Net/NetworkingComponent.h"
#include "Net/Packet.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"
#include "Relay/ClientTable.h"
#include "Relay/InfoRequestLimits.h"
#include "Relay/NearbyFanOut.h"
#include "Relay/RelayQueue.h"
#include "Relay/ServerMetrics.h"
#include "Relay/ServerSettings.h"
#include "Replay/MatchRecorder.h"

#include <chrono>
#include <cstdint>
#include <memory>

// The server's end: one bound socket, through which everything is received
// and sent, and a receive thread that keeps the client table.
class NetworkingComponentServer : public Vorn::NetworkingComponent
{
public:
    NetworkingComponentServer();
    explicit NetworkingComponentServer(const ServerSettings& settings);
    // Stops the accept and receive threads before the socket is closed.
    ~NetworkingComponentServer() override;

    bool Init(NetworkProtocol protocol);
    // Binds the given IPv4 address (not every interface) and port.
    bool Setup(const char* ipAddress, int port) override;
    bool Bind();
    bool Listen();
    bool StartAccepting();
    bool StartReceiving();
    // Ends the accept and receive threads; the socket stays open until
    // destruction.
    void StopThreads();

    bool IsInitialized() const { return isInitialized; }
    const Platform::SocketAddress& GetAddress() const { return address; }

    // The argument is the listening socket's handle, cast to a pointer.
    static void AcceptLoop(void* listeningSocket);
    // The argument is the ThreadStruct.
    static void ReceiveLoop(void* threadStruct);

    // The receive thread's work, one wake-up at a time, for drivers that run
    // it on their own thread with the socket calls replaced
    // (Platform::SetSocketCalls): BeginServing, ServeOnce as often as they
    // like, EndServing. ServeOnce takes what the socket holds (waiting for it
    // when nothing does), handles it, looks after the clients and writes the
    // output when it is due.
    void BeginServing(ThreadStruct& thread);
    void ServeOnce(ThreadStruct& thread);
    void EndServing(ThreadStruct& thread);

    // The handling of one datagram, and the look at closed ports and silences
    // after every wake-up.
    void HandleDatagram(ThreadStruct& thread, ReceiveState& state, int length);
    void LookAfterClients(ThreadStruct& thread);

    const ClientTable& GetClients() const { return clients; }
    // Read by any thread, while the receive thread keeps them.
    const ServerMetrics& GetMetrics() const { return metrics; }

    // How often the receive thread wakes without traffic to look for silent
    // clients.
    static constexpr int kWakeMilliseconds = 200;
    // The look at every client for silence is made at most this often, not
    // after every datagram: a flood must not cost a pass over the table each.
    static constexpr std::uint32_t kExpireEveryMilliseconds = 50;
    // Console and log lines wait in memory while datagrams keep coming, but
    // never longer than this; they are written whenever none is waiting.
    static constexpr std::uint32_t kFlushEveryMilliseconds = 100;
    // Datagrams taken from the socket, and copies handed to it, per call.
    static constexpr int kBatchSize = 64;
    // How long the receive thread relaying by nearness in --quiet lets
    // reports gather from a wake-up that brought some to the next, its work
    // included: at 60 reports a second from each of 256 players, about
    // fifteen.
    static constexpr std::uint32_t kGatherMicroseconds = 1000;
    // The receive queue asked for when relaying by nearness: about a tenth
    // of a second of 256 players' reports at 60 a second, as the system
    // counts queued datagrams.
    static constexpr int kNearbyReceiveQueueBytes = 2 * 1024 * 1024;

private:
    // The session token a datagram carried, taken out of it on receipt.
    struct CarriedToken
    {
        bool carried = false;
        SessionToken token;
    };

    void Uninit();
    // The receive thread's work until the component stops it.
    void Serve(ThreadStruct& thread);
    void FlushOutput(ThreadStruct& thread);

    // Everything below runs on the receive thread.
    void HandleReceiveError(ThreadStruct& thread);
    void HandleHello(ThreadStruct& thread, const ReceiveState& state, const CarriedToken& carried);
    // A greeting with a spectator's section: a watcher without an avatar.
    void HandleSpectatorHello(ThreadStruct& thread, const ReceiveState& state,
                              const CarriedToken& carried, const SpectatorSection& section);
    void HandleDisconnect(ThreadStruct& thread, const ReceiveState& state,
                          const CarriedToken& carried);
    void HandlePlayerPosition(ThreadStruct& thread, const ReceiveState& state,
                              const CarriedToken& carried);
    // A well-formed request is answered to its source within the limits;
    // false when the datagram is not one, for the default handling.
    bool HandleInfoRequest(const ReceiveState& state);
    void TakeUnreachable(ThreadStruct& thread);
    void ExpireSilent(ThreadStruct& thread);
    void LeaveUnreachable(ThreadStruct& thread, const ClientTable::Leaver& leaver);
    void Refuse(ThreadStruct& thread, ServerMetrics::Refusal reason);

    // The others hear that leaver is gone, unless they already did.
    void TellLeaving(const ClientTable::Leaver& leaver);
    // Every other known player's greeting and last report, to the client.
    void SendRoster(std::uint64_t id);
    // A client's greeting as it was relayed, to one address.
    void SendGreeting(std::uint64_t id, const ClientRecord& record,
                      const Platform::SocketAddress& to);
    // With the client's session token in its record, when one was drawn,
    // and, to a spectator, the section that says it was taken as one.
    void SendWelcome(std::uint32_t entityID, std::uint64_t token, const Platform::SocketAddress& to,
                     bool spectator = false);
    // Whether a packet about the client goes to record's address: a
    // spectator is shown only to clients that return tokens, which draw no
    // avatar for it.
    static bool Shows(const ClientRecord& about, const ClientRecord& record);
    // Stamps a copy of packet with stampID and sends it on the bound socket.
    void SendAs(const Packet& packet, std::uint64_t stampID, const Platform::SocketAddress& to);
    // A report to every known client that can be reached, in ascending id
    // order, in batches. A quiet server stamps it once for all of them:
    // every copy carries the same message number and checksum.
    void RelayToAll(const Packet& packet, std::uint64_t stampID);
    // The report to the first count addresses of the relay's targets (those
    // RelayToAll lists, or those nearness picks).
    void RelayToTargets(const Packet& packet, std::uint64_t stampID, int targets);
    void RelayStampedOnce(const Packet& packet, std::uint64_t stampID, int targets);
    void RelayStampedEach(const Packet& packet, std::uint64_t stampID, int targets);
    // What the match is made of, to the recorder when there is one.
    void Record(const Packet& packet);
    // A returning client's greeting, as SendGreeting sends it.
    void RecordGreeting(std::uint64_t id, const ClientRecord& record);
    // Lets the recorder write what is due, and says once why it stopped.
    void LookAfterRecording(ThreadStruct& thread);
    // Relayed by nearness: each sender's last report to the players far from
    // it, when its turn comes.
    void SweepFar();
    // Relayed by nearness in --quiet: the copies of several reports gather
    // in the queue and leave together, at the end of a wake-up or before
    // anything else is sent, so that nothing overtakes them.
    void RelayQueued(const Packet& packet, std::uint64_t stampID, int targets);
    void SendQueued();

    ServerSettings settings;
    ClientTable clients;
    ServerMetrics metrics;
    // Receive thread only: when the datagrams being handled were received,
    // for the relay time.
    std::chrono::steady_clock::time_point receivedAt{};
    // Receive thread only.
    InfoRequestLimits infoLimits;
    // Receive thread only: when silences were last looked at.
    std::uint32_t lastExpiry;
    Platform::ThreadHandle acceptThread;
    Platform::SocketAddress address;
    bool isInitialized;
    // Receive thread only: set while it batches its console and log lines,
    // and when they were last written.
    bool batchingOutput = false;
    std::uint32_t lastFlush = 0;
    // Receive thread only: the datagrams the last wake-up took.
    int lastWakeDatagrams = 0;
    // Receive thread only: the slots of one batched receive and the datagram
    // being handled, kept for the thread's life.
    struct ServeBuffers;
    std::unique_ptr<ServeBuffers> serveBuffers;
    // Receive thread only: the copies and send records of one relay, made
    // once so that relaying allocates nothing.
    struct RelayBuffers;
    std::unique_ptr<RelayBuffers> relayBuffers;
    // Set when the server relays by nearness.
    std::unique_ptr<NearbyFanOut> nearby;
    std::unique_ptr<RelayQueue> relayQueue;
    // Set when the server records its match; used by the receive thread.
    std::unique_ptr<MatchRecorder> recorder;
};
