#include "Relay/NetworkingComponentServer.h"

#include "Logs/LogsManager.h"
#include "Logs/ThreadStruct.h"
#include "Net/ServerInfo.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformSocketBatch.h"
#include "Platform/PlatformThread.h"
#include "Util/MiscUtils.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
const std::string kCorrupted =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kRejected =
    "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it names.";
const std::string kAlreadyConnected = "NetworkingComponentServer(): Client already connected.";

Platform::SocketHandle HandleFromArgument(void* argument)
{
    return static_cast<Platform::SocketHandle>(reinterpret_cast<std::uintptr_t>(argument));
}

void* ArgumentFromHandle(Platform::SocketHandle socket)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(socket));
}
} // namespace

struct NetworkingComponentServer::RelayBuffers
{
    Packet copies[kBatchSize];
    Platform::OutgoingDatagram datagrams[kBatchSize];
    // The addresses of one relay, in the table's order; it grows with the
    // table and is reused, so that relaying allocates nothing once warm.
    std::vector<Platform::SocketAddress> targets;
};

namespace
{
ServerMetrics::Datagram KindOf(MessageType type)
{
    switch (type)
    {
    case MessageType::Hello:
        return ServerMetrics::Datagram::Hello;
    case MessageType::Welcome:
        return ServerMetrics::Datagram::Welcome;
    case MessageType::Disconnect:
        return ServerMetrics::Datagram::Disconnect;
    case MessageType::PlayerPosition:
        return ServerMetrics::Datagram::Position;
    default:
        return ServerMetrics::Datagram::Other;
    }
}

bool AtEndpoint(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}
} // namespace

// The system fills the slots, then each datagram is handled in turn through
// the one ReceiveState.
struct NetworkingComponentServer::ServeBuffers
{
    unsigned char buffers[kBatchSize][kReceiveBufferSize];
    Platform::ReceivedDatagram datagrams[kBatchSize];
    ReceiveState state;

    ServeBuffers()
    {
        for (int index = 0; index < kBatchSize; ++index)
        {
            datagrams[index].buffer = buffers[index];
            datagrams[index].capacity = kReceiveBufferSize;
        }
    }
};

NetworkingComponentServer::NetworkingComponentServer() : NetworkingComponentServer(ServerSettings())
{
}

NetworkingComponentServer::NetworkingComponentServer(const ServerSettings& settings)
    : settings(settings), clients(settings), serveBuffers(std::make_unique<ServeBuffers>()),
      relayBuffers(std::make_unique<RelayBuffers>())
{
    Uninit();
    metrics.SetPlayersMax(settings.maxClients);
    if (settings.record.IsOn())
    {
        DemoHeader header;
        header.port = static_cast<std::uint16_t>(settings.port);
        header.arenaWidth = settings.arena.width;
        header.arenaHeight = settings.arena.height;
        header.title = settings.title;
        header.version = ZENTROFA_VERSION;
        recorder = std::make_unique<MatchRecorder>(settings.record, header);
    }
}

NetworkingComponentServer::~NetworkingComponentServer()
{
    metrics.WatchSocket(Platform::kNoSocket);
    StopThreads();
    Uninit();
}

void NetworkingComponentServer::Uninit()
{
    clients = ClientTable(settings);
    nearby.reset();
    relayQueue.reset();
    if (settings.nearbyRadius != 0)
    {
        nearby = std::make_unique<NearbyFanOut>(settings.nearbyRadius, settings.arena.width,
                                                settings.arena.height);
        relayQueue = std::make_unique<RelayQueue>();
    }
    lastExpiry = 0;
    std::memset(&address, 0, sizeof(address));
    acceptThread = nullptr;
    isInitialized = false;
}

bool NetworkingComponentServer::Init(NetworkProtocol protocol)
{
    if (isInitialized || !StartModule(protocol))
    {
        return false;
    }
    isInitialized = true;
    return true;
}

bool NetworkingComponentServer::Setup(const char* ipAddress, int port)
{
    if (!CreateSocket())
    {
        return false;
    }
    InitAddress(address, port);
    // Only the address asked for: loopback unless the operator opens the
    // server to other machines.
    if (ipAddress == nullptr || Platform::AddressTextToIPv4(ipAddress, &address.address) != 1)
    {
        std::cerr << "NetworkingComponent(): Error during structure initialization with this code: "
                  << Platform::SocketLastError() << std::endl;
        Cleanup();
        return false;
    }
    if (!Bind())
    {
        return false;
    }
    metrics.WatchSocket(sock);
    if (protocol != NetworkProtocol::TCP)
    {
        // The receive thread wakes now and then to notice silences, and
        // learns of clients whose port has closed from the socket itself.
        Platform::SocketSetReceiveTimeout(sock, kWakeMilliseconds);
        Platform::SocketReportUnreachable(sock);
        // Hundreds of players fill the system's usual queue in a few
        // milliseconds: a moment without the processor would lose reports.
        // A refusal leaves the usual queue, which still serves.
        // Without the flag the system draws each copy's IP identity from a
        // shared table, a cost per copy that nearness, with its many small
        // relays, feels; a full packet fits every real path whole. A refusal
        // leaves the datagrams as they were.
        if (nearby != nullptr)
        {
            Platform::SocketReceiveBufferSize(sock, kNearbyReceiveQueueBytes);
            Platform::SocketSetDontFragment(sock);
        }
        return StartReceiving();
    }
    if (!Listen())
    {
        return false;
    }
    std::cout << "NetworkingComponent(): Waiting a client..." << std::endl;
    return StartAccepting() && StartReceiving();
}

bool NetworkingComponentServer::Bind()
{
    if (!Platform::SocketBind(sock, address))
    {
        std::cerr << "NetworkingComponent(): Binding error - Code: " << Platform::SocketLastError()
                  << std::endl;
        Cleanup();
        return false;
    }
    std::cout << "NetworkingComponent(): Successfully bound on port: " << port << std::endl;
    return true;
}

bool NetworkingComponentServer::Listen()
{
    if (!Platform::SocketListen(sock))
    {
        std::cerr << "NetworkingComponent(): Listen error - Code: " << Platform::SocketLastError()
                  << std::endl;
        Cleanup();
        return false;
    }
    std::cout << "NetworkingComponent(): Listen successfully." << std::endl;
    return true;
}

bool NetworkingComponentServer::StartAccepting()
{
    acceptThread = Platform::StartThread(&AcceptLoop, ArgumentFromHandle(sock));
    if (acceptThread == nullptr)
    {
        std::cerr << "NetworkingComponent(): Error during accept processus initialization, the "
                     "thread is null."
                  << std::endl;
        return false;
    }
    return true;
}

bool NetworkingComponentServer::StartReceiving()
{
    return StartReceivingWith(&ReceiveLoop);
}

void NetworkingComponentServer::StopThreads()
{
    if (acceptThread != nullptr)
    {
        // A shut-down listening socket makes the blocked accept fail, which
        // ends the loop.
        Platform::SocketShutdown(sock);
        Platform::JoinThread(acceptThread);
        acceptThread = nullptr;
    }
    StopReceiveThread();
}

void NetworkingComponentServer::AcceptLoop(void* listeningSocket)
{
    const Platform::SocketHandle socket = HandleFromArgument(listeningSocket);
    for (;;)
    {
        Platform::SocketAddress from{};
        const Platform::SocketHandle connection = Platform::SocketAccept(socket, &from);
        if (connection == Platform::kNoSocket)
        {
            return;
        }
        // Nothing is exchanged in this mode: the connection is dropped at once
        // instead of being left open for good.
        Platform::SocketClose(connection);
    }
}

void NetworkingComponentServer::ReceiveLoop(void* threadStruct)
{
    ThreadStruct& thread = *static_cast<ThreadStruct*>(threadStruct);
    const Platform::SocketHandle socket = static_cast<Platform::SocketHandle>(thread.parameter);
    // Only a server component registers a receive thread with this routine.
    NetworkingComponentServer* owner =
        static_cast<NetworkingComponentServer*>(FindReceiver(socket));
    if (owner != nullptr)
    {
        owner->Serve(thread);
    }
}

void NetworkingComponentServer::Serve(ThreadStruct& thread)
{
    BeginServing(thread);
    while (!IsStopRequested())
    {
        ServeOnce(thread);
        // Relaying by nearness, a report goes to a few players, and the
        // wake-up with its system calls would cost more than the copies: a
        // short pause while reports come lets the next ones gather, to be
        // taken in one receive and sent in one batch. The pause counts from
        // the wake-up, so a wake-up's work already gathers the next one's
        // reports: a report waits at most about the pause before it is
        // taken. Never while the socket still holds a full batch: that one
        // is taken at once.
        if (relayQueue != nullptr && settings.quiet && lastWakeDatagrams > 0 &&
            lastWakeDatagrams < kBatchSize)
        {
            const auto worked = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - receivedAt)
                                    .count();
            if (worked < kGatherMicroseconds)
            {
                Platform::SleepBriefly(kGatherMicroseconds - static_cast<std::uint32_t>(worked));
            }
        }
    }
    EndServing(thread);
}

void NetworkingComponentServer::BeginServing(ThreadStruct& thread)
{
    thread.logsManager->SetBatching(true);
    batchingOutput = true;
    lastFlush = Platform::GetMilliseconds();
    if (recorder != nullptr)
    {
        recorder->Start(lastFlush);
        LookAfterRecording(thread);
    }
}

void NetworkingComponentServer::ServeOnce(ThreadStruct& thread)
{
    Platform::ReceivedDatagram* datagrams = serveBuffers->datagrams;
    int count = Platform::SocketReceiveBatch(sock, datagrams, kBatchSize, false);
    if (count == 0)
    {
        // Nothing waits: a good moment to write, before sleeping.
        FlushOutput(thread);
        lastFlush = Platform::GetMilliseconds();
        count = Platform::SocketReceiveBatch(sock, datagrams, kBatchSize, true);
    }
    if (IsStopRequested())
    {
        return;
    }
    lastWakeDatagrams = count > 0 ? count : 0;
    if (count > 0)
    {
        receivedAt = std::chrono::steady_clock::now();
    }
    if (count < 0)
    {
        HandleReceiveError(thread);
    }
    ReceiveState& state = serveBuffers->state;
    for (int index = 0; index < count; ++index)
    {
        const Platform::ReceivedDatagram& datagram = datagrams[index];
        std::memcpy(state.buffer, datagram.buffer, static_cast<std::size_t>(datagram.length));
        state.from = datagram.from;
        HandleDatagram(thread, state, datagram.length);
    }
    LookAfterClients(thread);
    LookAfterRecording(thread);
    metrics.SetPlayers(clients.PlayerCount());
    metrics.SetSpectators(clients.SpectatorCount());
    const std::uint32_t now = Platform::GetMilliseconds();
    if (now - lastFlush >= kFlushEveryMilliseconds)
    {
        FlushOutput(thread);
        lastFlush = now;
    }
}

void NetworkingComponentServer::EndServing(ThreadStruct& thread)
{
    if (recorder != nullptr)
    {
        recorder->Stop();
    }
    FlushOutput(thread);
    batchingOutput = false;
    thread.logsManager->SetBatching(false);
}

void NetworkingComponentServer::FlushOutput(ThreadStruct& thread)
{
    thread.logsManager->Flush();
    std::cout.flush();
}

void NetworkingComponentServer::LookAfterClients(ThreadStruct& thread)
{
    TakeUnreachable(thread);
    ExpireSilent(thread);
    SweepFar();
    SendQueued();
}

void NetworkingComponentServer::Record(const Packet& packet)
{
    if (recorder != nullptr)
    {
        recorder->Take(Platform::GetMilliseconds(), packet);
    }
}

void NetworkingComponentServer::LookAfterRecording(ThreadStruct& thread)
{
    if (recorder == nullptr)
    {
        return;
    }
    recorder->Tick(Platform::GetMilliseconds());
    std::string reason;
    if (recorder->TakeStopReason(reason))
    {
        WriteEvent(thread, "Server(Record): Recording stopped: " + reason + ".", true);
    }
}

void NetworkingComponentServer::HandleReceiveError(ThreadStruct& thread)
{
    (void)thread;
    const int code = Platform::SocketLastError();
    // Neither is a failure: the wake-up, and a closed port that
    // TakeUnreachable deals with.
    if (Platform::SocketErrorIsTimeout(code) || Platform::SocketErrorIsUnreachable(code))
    {
        return;
    }
    std::cout << "error" << code << std::endl;
}

void NetworkingComponentServer::HandleDatagram(ThreadStruct& thread, ReceiveState& state,
                                               int length)
{
    if (!AcceptDatagram(thread, state, length, kCorrupted, !settings.quiet))
    {
        metrics.CountReceived(ServerMetrics::Datagram::Other, static_cast<std::size_t>(length));
        metrics.CountRefused(ServerMetrics::Refusal::Checksum);
        return;
    }
    metrics.CountReceived(KindOf(state.receivedPacket.GetHeader().messageType),
                          static_cast<std::size_t>(length));
    // Read, then wiped from the packet before anything keeps, stamps or
    // relays it. A token section that does not hold together counts as a
    // wrong token.
    CarriedToken carried;
    const RecordReader::Result token = SessionToken::ReadFrom(state.receivedPacket, carried.token);
    carried.carried = token != RecordReader::Result::Absent;
    if (token == RecordReader::Result::Malformed)
    {
        carried.token = SessionToken();
    }
    if (token == RecordReader::Result::Read)
    {
        SessionToken::Erase(state.receivedPacket);
    }
    switch (state.receivedPacket.GetHeader().messageType)
    {
    case MessageType::Hello:
        HandleHello(thread, state, carried);
        break;
    case MessageType::Disconnect:
        HandleDisconnect(thread, state, carried);
        break;
    case MessageType::PlayerPosition:
        HandlePlayerPosition(thread, state, carried);
        break;
    case MessageType::ServerInfoRequest:
        if (HandleInfoRequest(state))
        {
            break;
        }
        metrics.CountRefused(ServerMetrics::Refusal::InfoRequest);
        std::cerr << "NetworkingComponent(): Default case triggered." << std::endl;
        break;
    default:
        std::cerr << "NetworkingComponent(): Default case triggered." << std::endl;
        break;
    }
}

void NetworkingComponentServer::HandleHello(ThreadStruct& thread, const ReceiveState& state,
                                            const CarriedToken& carried)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    // A section that does not hold together still says who greets: a
    // spectator, whose camera is not known.
    SpectatorSection section;
    const RecordReader::Result spectator =
        SpectatorSection::ReadFrom(state.receivedPacket, section);
    const ClientRecord* known = clients.Find(senderID);
    if (known != nullptr ? known->spectator : spectator != RecordReader::Result::Absent)
    {
        HandleSpectatorHello(thread, state, carried, section);
        return;
    }
    const ClientTable::Greeting greeting =
        clients.Greet(senderID, state.from, Platform::GetMilliseconds());
    switch (greeting)
    {
    case ClientTable::Greeting::Repeated:
    {
        WriteEvent(thread, kAlreadyConnected, false);
        // From its own address and port, which are therefore open again.
        clients.Reached(senderID);
        // Its Welcome may have been lost: the same one again, token and all,
        // and nothing to the others, who know the player already.
        const ClientRecord& record = *clients.Find(senderID);
        SendWelcome(record.entityID, record.token, state.from);
        return;
    }
    case ClientTable::Greeting::Elsewhere:
        WriteEvent(thread, kAlreadyConnected, false);
        return;
    // Turned away for its source IP's limits the greeting reads as a full
    // table too: to that IP, it is one.
    case ClientTable::Greeting::Full:
    case ClientTable::Greeting::Limited:
        WriteEvent(thread, "NetworkingComponentServer(): Client table is full.", false);
        metrics.CountRefused(greeting == ClientTable::Greeting::Full
                                 ? ServerMetrics::Refusal::TableFull
                                 : ServerMetrics::Refusal::IPLimit);
        return;
    case ClientTable::Greeting::New:
        break;
    }
    const std::uint32_t entityID = static_cast<std::uint32_t>(MiscUtils::GenerateRandomNumber());
    clients.Add(senderID, state.from, entityID, Platform::GetMilliseconds());
    clients.SetGreetingText(senderID, state.receivedPacket.GetBody().MessageText());
    const std::uint64_t token = SessionToken::Draw();
    clients.SetToken(senderID, token);
    WriteEvent(thread, "NetworkingComponentServer(): Client connected.", false);

    Packet newClientPacket;
    newClientPacket.CopyFrom(state.receivedPacket.Bytes(), Packet::kWireSize);
    newClientPacket.GetBody().playerUUID = senderID;
    newClientPacket.GetBody().entityID = entityID;
    Record(newClientPacket);
    for (const auto& [id, record] : clients.GetRecords())
    {
        (void)id;
        if (!record.unreachable)
        {
            SendAs(newClientPacket, senderID, record.address);
        }
    }
    SendWelcome(entityID, token, state.from);
}

void NetworkingComponentServer::HandleSpectatorHello(ThreadStruct& thread,
                                                     const ReceiveState& state,
                                                     const CarriedToken& carried,
                                                     const SpectatorSection& section)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    const std::uint32_t now = Platform::GetMilliseconds();
    const ClientTable::Vouch vouch =
        clients.CheckToken(senderID, carried.carried, carried.token.value);
    if (vouch == ClientTable::Vouch::Refused)
    {
        Refuse(thread, ServerMetrics::Refusal::Spoofed);
        return;
    }
    switch (clients.Greet(senderID, state.from, now, true))
    {
    case ClientTable::Greeting::Repeated:
    {
        // Its keep-alive: where it looks now, and the same Welcome, which
        // it may have missed. No line: it comes every second.
        clients.Reached(senderID);
        if (section.hasCamera)
        {
            clients.SetCamera(senderID, section.camera);
        }
        const ClientRecord& record = *clients.Find(senderID);
        if (nearby != nullptr && record.HasPlace())
        {
            nearby->PlaceWatcher(senderID, record.camera);
        }
        SendWelcome(record.entityID, record.token, state.from, true);
        // Its token, back from where its Welcome went: the greetings and
        // reports of those present follow.
        if (vouch == ClientTable::Vouch::ByToken && clients.ProveSpectator(senderID))
        {
            SendRoster(senderID);
        }
        return;
    }
    case ClientTable::Greeting::Elsewhere:
        WriteEvent(thread, kAlreadyConnected, false);
        return;
    case ClientTable::Greeting::Full:
    case ClientTable::Greeting::Limited:
        WriteEvent(thread, "NetworkingComponentServer(): Spectator places are full.", false);
        metrics.CountRefused(ServerMetrics::Refusal::TableFull);
        return;
    case ClientTable::Greeting::New:
        break;
    }
    const std::uint32_t entityID = static_cast<std::uint32_t>(MiscUtils::GenerateRandomNumber());
    clients.Add(senderID, state.from, entityID, now, true);
    clients.SetGreetingText(senderID, state.receivedPacket.GetBody().MessageText());
    if (section.hasCamera)
    {
        clients.SetCamera(senderID, section.camera);
    }
    const std::uint64_t token = SessionToken::Draw();
    clients.SetToken(senderID, token);
    WriteEvent(thread, "NetworkingComponentServer(): Spectator connected.", false);
    const ClientRecord& spectator = *clients.Find(senderID);
    if (nearby != nullptr && spectator.HasPlace())
    {
        nearby->PlaceWatcher(senderID, spectator.camera);
    }

    // Its greeting, section and all, to the clients that draw no avatar for
    // it; not to itself, which has not returned a token yet.
    Packet greeting;
    greeting.CopyFrom(state.receivedPacket.Bytes(), Packet::kWireSize);
    greeting.GetBody().playerUUID = senderID;
    greeting.GetBody().entityID = entityID;
    for (const auto& [id, record] : clients.GetRecords())
    {
        if (id != senderID && !record.unreachable && Shows(spectator, record))
        {
            SendAs(greeting, senderID, record.address);
        }
    }
    SendWelcome(entityID, token, state.from, true);
}

bool NetworkingComponentServer::Shows(const ClientRecord& about, const ClientRecord& record)
{
    return !about.spectator || record.returnsToken;
}

void NetworkingComponentServer::HandleDisconnect(ThreadStruct& thread, const ReceiveState& state,
                                                 const CarriedToken& carried)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    const ClientTable::Vouch vouch =
        clients.CheckToken(senderID, carried.carried, carried.token.value);
    if (vouch == ClientTable::Vouch::Refused)
    {
        Refuse(thread, ServerMetrics::Refusal::Spoofed);
        return;
    }
    ClientTable::Leaver leaver;
    // Queued copies leave before the table changes: they were meant for the
    // players as they stood.
    SendQueued();
    switch (clients.Part(senderID, state.from, leaver, vouch == ClientTable::Vouch::ByToken))
    {
    case ClientTable::Parting::NotConnected:
        WriteEvent(thread, "NetworkingComponentServer(): Client is not connected.", false);
        return;
    case ClientTable::Parting::Rejected:
        Refuse(thread, ServerMetrics::Refusal::Spoofed);
        return;
    case ClientTable::Parting::Left:
        WriteEvent(thread,
                   leaver.spectator ? "NetworkingComponentServer(): Spectator disconnected."
                                    : "NetworkingComponentServer(): Client disconnected.",
                   false);
        TellLeaving(leaver);
        return;
    }
}

void NetworkingComponentServer::HandlePlayerPosition(ThreadStruct& thread,
                                                     const ReceiveState& state,
                                                     const CarriedToken& carried)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    const ClientTable::Vouch vouch =
        clients.CheckToken(senderID, carried.carried, carried.token.value);
    const bool byToken = vouch == ClientTable::Vouch::ByToken;
    const std::uint32_t now = Platform::GetMilliseconds();
    const ClientTable::ReportOutcome outcome =
        vouch == ClientTable::Vouch::Refused
            ? ClientTable::ReportOutcome()
            : clients.TakeReport(state.receivedPacket, state.from, now, byToken);
    if (outcome.result == ClientTable::Report::Rejected)
    {
        Refuse(thread, ServerMetrics::Refusal::Spoofed);
        return;
    }
    // Reordered or repeated on the way: the player is already further on.
    if (outcome.result == ClientTable::Report::Stale)
    {
        metrics.CountRefused(ServerMetrics::Refusal::Stale);
        return;
    }
    const ClientRecord& sender = *clients.Find(senderID);
    // Only the socket the client greeted from stands for where it is: its
    // temporary ones come and go. An older report cannot move it back, as
    // it was found stale above.
    const Platform::SocketAddress& at = sender.address;
    if (byToken && carried.token.FromLongLivedSocket() && !AtEndpoint(at, state.from))
    {
        // Queued copies go to the address they were meant for.
        SendQueued();
        if (clients.Move(senderID, state.from, now))
        {
            WriteEvent(thread, "NetworkingComponentServer(): Client moved.", false);
            metrics.CountClientChange(ServerMetrics::ClientChange::Moved);
        }
    }
    // Heard from where it is kept: a port said closed there is open again.
    // A report from one of its passing sockets says nothing of that port.
    if (sender.unreachable && AtEndpoint(sender.address, state.from))
    {
        clients.Reached(senderID);
    }
    if (outcome.returns)
    {
        RecordGreeting(senderID, sender);
        // Back in view: the others take it up again as they did at first.
        for (const auto& [id, record] : clients.GetRecords())
        {
            if (id != senderID && !record.unreachable)
            {
                SendGreeting(senderID, sender, record.address);
            }
        }
    }
    Record(sender.lastReport);
    if (nearby != nullptr)
    {
        std::vector<Platform::SocketAddress>& targets = relayBuffers->targets;
        nearby->TakeReport(clients, senderID, now, targets);
        RelayToTargets(sender.lastReport, senderID, static_cast<int>(targets.size()));
    }
    else
    {
        RelayToAll(sender.lastReport, senderID);
    }
    metrics.ObserveRelay(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - receivedAt)
                                       .count()));
    if (outcome.proves)
    {
        SendRoster(senderID);
    }
}

bool NetworkingComponentServer::HandleInfoRequest(const ReceiveState& state)
{
    std::uint64_t nonce = 0;
    if (!ServerInfo::ReadRequest(state.receivedPacket, nonce))
    {
        return false;
    }
    // Beyond the limits a request is dropped without a word: a line per
    // request would let a flood fill the console.
    if (!infoLimits.Take(state.from.address, Platform::GetMilliseconds()))
    {
        metrics.CountRefused(ServerMetrics::Refusal::InfoRate);
        return true;
    }
    ServerInfo info;
    info.nonce = nonce;
    info.title = settings.title;
    info.maxClients = static_cast<std::uint32_t>(settings.maxClients);
    // Players out of view (silent past the timeout) are not in the match,
    // nor are spectators.
    for (const auto& [id, record] : clients.GetRecords())
    {
        (void)id;
        info.players += record.hidden || record.spectator ? 0 : 1;
    }
    info.arenaWidth = settings.arena.width;
    info.arenaHeight = settings.arena.height;
    info.version = ZENTROFA_VERSION;
    Packet answer;
    info.MakeAnswer(answer);
    SendAs(answer, 0, state.from);
    return true;
}

void NetworkingComponentServer::TakeUnreachable(ThreadStruct& thread)
{
    // Without a socket there is nothing the system could have kept.
    if (sock == Platform::kNoSocket)
    {
        return;
    }
    Platform::SocketAddress peer{};
    while (Platform::SocketTakeUnreachable(sock, &peer))
    {
        // Queued before the port was known closed, as if sent at once.
        SendQueued();
        for (const ClientTable::Leaver& leaver :
             clients.ClosePort(peer, Platform::GetMilliseconds()))
        {
            LeaveUnreachable(thread, leaver);
        }
    }
}

void NetworkingComponentServer::LeaveUnreachable(ThreadStruct& thread,
                                                 const ClientTable::Leaver& leaver)
{
    WriteEvent(thread, "NetworkingComponentServer(): Client unreachable.", false);
    metrics.CountClientChange(ServerMetrics::ClientChange::Unreachable);
    TellLeaving(leaver);
}

void NetworkingComponentServer::Refuse(ThreadStruct& thread, ServerMetrics::Refusal reason)
{
    WriteEvent(thread, kRejected, false);
    metrics.CountRefused(reason);
}

void NetworkingComponentServer::ExpireSilent(ThreadStruct& thread)
{
    const std::uint32_t now = Platform::GetMilliseconds();
    if (now - lastExpiry < kExpireEveryMilliseconds)
    {
        return;
    }
    lastExpiry = now;
    SendQueued();
    for (const ClientTable::Leaver& leaver : clients.RemoveUnreachable(now))
    {
        LeaveUnreachable(thread, leaver);
    }
    for (const ClientTable::Expired& change : clients.Expire(now))
    {
        if (change.kind == ClientTable::Expiry::Forgotten)
        {
            WriteEvent(thread, "NetworkingComponentServer(): Client left.", false);
            continue;
        }
        WriteEvent(thread,
                   change.leaver.spectator ? "NetworkingComponentServer(): Spectator timed out."
                                           : "NetworkingComponentServer(): Client timed out.",
                   false);
        metrics.CountClientChange(ServerMetrics::ClientChange::TimedOut);
        TellLeaving(change.leaver);
    }
}

void NetworkingComponentServer::TellLeaving(const ClientTable::Leaver& leaver)
{
    if (!leaver.wasVisible)
    {
        return;
    }
    Packet notice;
    notice.Init(0, MessageType::Disconnect, "disconnect", leaver.entityID);
    notice.GetBody().playerUUID = leaver.id;
    // A recording holds the players; a spectator's greeting was never in it.
    if (!leaver.spectator)
    {
        Record(notice);
    }
    for (const auto& [id, record] : clients.GetRecords())
    {
        if (id != leaver.id && !record.unreachable && (!leaver.spectator || record.returnsToken))
        {
            SendAs(notice, 0, record.address);
        }
    }
}

void NetworkingComponentServer::SendRoster(std::uint64_t newcomerID)
{
    const ClientRecord& newcomer = *clients.Find(newcomerID);
    const Platform::SocketAddress to = newcomer.address;
    for (const auto& [id, record] : clients.GetRecords())
    {
        if (id == newcomerID || record.hidden || !Shows(record, newcomer))
        {
            continue;
        }
        SendGreeting(id, record, to);
        if (record.hasReport)
        {
            SendAs(record.lastReport, id, to);
        }
    }
}

void NetworkingComponentServer::SendGreeting(std::uint64_t id, const ClientRecord& record,
                                             const Platform::SocketAddress& to)
{
    Packet greeting;
    greeting.Init(id, MessageType::Hello, record.greetingText.c_str(), record.entityID);
    greeting.GetBody().playerUUID = id;
    if (record.spectator)
    {
        SpectatorSection section;
        section.hasCamera = record.hasCamera;
        section.camera = record.camera;
        section.WriteTo(greeting);
    }
    SendAs(greeting, id, to);
}

void NetworkingComponentServer::RecordGreeting(std::uint64_t id, const ClientRecord& record)
{
    if (recorder == nullptr)
    {
        return;
    }
    Packet greeting;
    greeting.Init(id, MessageType::Hello, record.greetingText.c_str(), record.entityID);
    greeting.GetBody().playerUUID = id;
    Record(greeting);
}

void NetworkingComponentServer::SendWelcome(std::uint32_t entityID, std::uint64_t token,
                                            const Platform::SocketAddress& to, bool spectator)
{
    Packet responsePacket;
    responsePacket.Init(1, MessageType::Welcome, "welcome", entityID);
    if (token != 0)
    {
        SessionToken section;
        section.value = token;
        section.WriteTo(responsePacket);
    }
    if (settings.arena.IsSet())
    {
        settings.arena.WriteTo(responsePacket);
    }
    if (spectator)
    {
        SpectatorSection().WriteTo(responsePacket);
    }
    SendAs(responsePacket, 0, to);
}

void NetworkingComponentServer::SendAs(const Packet& packet, std::uint64_t stampID,
                                       const Platform::SocketAddress& to)
{
    SendQueued();
    // Copied byte for byte, so the padding travels unchanged.
    Packet copy;
    copy.CopyFrom(packet.Bytes(), Packet::kWireSize);
    StampPacket(copy, stampID);
    if (SendStampedPacket(sock, copy, to, !settings.quiet, !batchingOutput))
    {
        metrics.CountSent(1, Packet::kWireSize);
    }
}

void NetworkingComponentServer::RelayToAll(const Packet& packet, std::uint64_t stampID)
{
    std::vector<Platform::SocketAddress>& targets = relayBuffers->targets;
    targets.clear();
    for (const auto& [id, record] : clients.GetRecords())
    {
        (void)id;
        if (!record.unreachable)
        {
            targets.push_back(record.address);
        }
    }
    RelayToTargets(packet, stampID, static_cast<int>(targets.size()));
}

void NetworkingComponentServer::RelayToTargets(const Packet& packet, std::uint64_t stampID,
                                               int targets)
{
    if (relayQueue != nullptr && settings.quiet)
    {
        RelayQueued(packet, stampID, targets);
    }
    else if (settings.quiet)
    {
        RelayStampedOnce(packet, stampID, targets);
    }
    else
    {
        RelayStampedEach(packet, stampID, targets);
    }
}

void NetworkingComponentServer::SweepFar()
{
    if (nearby == nullptr)
    {
        return;
    }
    nearby->SweepFar(clients, Platform::GetMilliseconds(),
                     [this](std::uint64_t senderID, const Packet& report,
                            const std::vector<Platform::SocketAddress>& far)
                     {
                         relayBuffers->targets = far;
                         RelayToTargets(report, senderID, static_cast<int>(far.size()));
                     });
}

void NetworkingComponentServer::RelayQueued(const Packet& packet, std::uint64_t stampID,
                                            int targets)
{
    if (targets == 0)
    {
        return;
    }
    Packet* stamped = relayQueue->NewCopy();
    if (stamped == nullptr)
    {
        SendQueued();
        stamped = relayQueue->NewCopy();
    }
    stamped->CopyFrom(packet.Bytes(), Packet::kWireSize);
    // The checksums wait for SendQueued, which takes several side by side.
    stamped->GetHeader().clientID = stampID;
    stamped->GetHeader().messageNumber = nextMessageNumber++;
    const Platform::SocketAddress* addresses = relayBuffers->targets.data();
    for (int index = 0; index < targets; ++index)
    {
        if (relayQueue->Add(*stamped, addresses[index]))
        {
            continue;
        }
        // Full: what waits leaves, and this copy starts the queue again.
        SendQueued();
        Packet* again = relayQueue->NewCopy();
        if (again != stamped)
        {
            again->CopyFrom(stamped->Bytes(), Packet::kWireSize);
        }
        stamped = again;
        relayQueue->Add(*stamped, addresses[index]);
    }
}

void NetworkingComponentServer::SendQueued()
{
    if (relayQueue == nullptr || relayQueue->Count() == 0)
    {
        return;
    }
    Packet::StampChecksums(relayQueue->Copies(), relayQueue->CopiesUsed());
    Platform::OutgoingDatagram* datagrams = relayQueue->Datagrams();
    const int count = relayQueue->Count();
    std::uint64_t sentCount = 0;
    // A failed copy is said and passed over; the others still go.
    for (int start = 0; start < count;)
    {
        const int sent = Platform::SocketSendBatch(sock, datagrams + start, count - start);
        sentCount += static_cast<std::uint64_t>(sent);
        start += sent;
        if (start < count)
        {
            ReportSend(false, Platform::SocketLastError(), false, true);
            ++start;
        }
    }
    metrics.CountSent(sentCount, sentCount * Packet::kWireSize);
    relayQueue->Clear();
}

void NetworkingComponentServer::RelayStampedOnce(const Packet& packet, std::uint64_t stampID,
                                                 int targets)
{
    // The per-copy checksum over the whole record was most of a relay's
    // cost; the per-sender order lives on in the one number per report.
    Packet& stamped = relayBuffers->copies[0];
    stamped.CopyFrom(packet.Bytes(), Packet::kWireSize);
    StampPacket(stamped, stampID);
    Platform::OutgoingDatagram* datagrams = relayBuffers->datagrams;
    const Platform::SocketAddress* addresses = relayBuffers->targets.data();
    std::uint64_t sentCount = 0;
    for (int next = 0; next < targets;)
    {
        const int count = std::min(kBatchSize, targets - next);
        for (int index = 0; index < count; ++index)
        {
            datagrams[index] = {stamped.Bytes(), Packet::kWireSize, addresses[next + index]};
        }
        next += count;
        // A failed copy is said and passed over; the others still go.
        for (int start = 0; start < count;)
        {
            const int sent = Platform::SocketSendBatch(sock, datagrams + start, count - start);
            sentCount += static_cast<std::uint64_t>(sent);
            start += sent;
            if (start < count)
            {
                ReportSend(false, Platform::SocketLastError(), false, true);
                ++start;
            }
        }
    }
    if (sentCount > 0)
    {
        ++nextMessageNumber;
        metrics.CountSent(sentCount, sentCount * Packet::kWireSize);
    }
}

void NetworkingComponentServer::RelayStampedEach(const Packet& packet, std::uint64_t stampID,
                                                 int targets)
{
    Packet* copies = relayBuffers->copies;
    Platform::OutgoingDatagram* datagrams = relayBuffers->datagrams;
    const Platform::SocketAddress* addresses = relayBuffers->targets.data();
    for (int next = 0; next < targets;)
    {
        // Stamped ahead with the numbers they get if every send succeeds: a
        // failed one takes no number, so the batch ends there and the rest
        // are stamped again.
        const std::uint32_t firstNumber = nextMessageNumber.load();
        const int count = std::min(kBatchSize, targets - next);
        for (int index = 0; index < count; ++index)
        {
            Packet& copy = copies[index];
            copy.CopyFrom(packet.Bytes(), Packet::kWireSize);
            copy.GetHeader().clientID = stampID;
            copy.GetHeader().messageNumber = firstNumber + static_cast<std::uint32_t>(index);
            datagrams[index] = {copy.Bytes(), Packet::kWireSize, addresses[next + index]};
        }
        // The same stamps as StampPacket gives each; the copies' checksums
        // run side by side over the bytes they share.
        Packet::StampCopyChecksums(copies, count);
        const int sent = Platform::SocketSendBatch(sock, datagrams, count);
        const int error = sent < count ? Platform::SocketLastError() : 0;
        nextMessageNumber += static_cast<std::uint32_t>(sent);
        if (sent > 0)
        {
            ReportSent(sent, !batchingOutput);
        }
        next += sent;
        metrics.CountSent(static_cast<std::uint64_t>(sent),
                          static_cast<std::uint64_t>(sent) * Packet::kWireSize);
        if (sent < count)
        {
            ReportSend(false, error, true, true);
            ++next;
        }
    }
}
