#include "Relay/NetworkingComponentServer.h"

#include "Logs/LogsManager.h"
#include "Logs/ThreadStruct.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformSocketBatch.h"
#include "Util/MiscUtils.h"

#include <cstring>
#include <iostream>
#include <memory>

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
};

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
}

NetworkingComponentServer::~NetworkingComponentServer()
{
    StopThreads();
    Uninit();
}

void NetworkingComponentServer::Uninit()
{
    clients = ClientTable(settings);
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
    if (protocol != NetworkProtocol::TCP)
    {
        // The receive thread wakes now and then to notice silences, and
        // learns of clients whose port has closed from the socket itself.
        Platform::SocketSetReceiveTimeout(sock, kWakeMilliseconds);
        Platform::SocketReportUnreachable(sock);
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
    }
    EndServing(thread);
}

void NetworkingComponentServer::BeginServing(ThreadStruct& thread)
{
    thread.logsManager->SetBatching(true);
    batchingOutput = true;
    lastFlush = Platform::GetMilliseconds();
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
    const std::uint32_t now = Platform::GetMilliseconds();
    if (now - lastFlush >= kFlushEveryMilliseconds)
    {
        FlushOutput(thread);
        lastFlush = now;
    }
}

void NetworkingComponentServer::EndServing(ThreadStruct& thread)
{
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
        return;
    }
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
        HandleHello(thread, state);
        break;
    case MessageType::Disconnect:
        HandleDisconnect(thread, state, carried);
        break;
    case MessageType::PlayerPosition:
        HandlePlayerPosition(thread, state, carried);
        break;
    default:
        std::cerr << "NetworkingComponent(): Default case triggered." << std::endl;
        break;
    }
}

void NetworkingComponentServer::HandleHello(ThreadStruct& thread, const ReceiveState& state)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    switch (clients.Greet(senderID, state.from, Platform::GetMilliseconds()))
    {
    case ClientTable::Greeting::Repeated:
    {
        WriteEvent(thread, kAlreadyConnected, false);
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
    for (const auto& [id, record] : clients.GetRecords())
    {
        (void)id;
        SendAs(newClientPacket, senderID, record.address);
    }
    SendWelcome(entityID, token, state.from);
}

void NetworkingComponentServer::HandleDisconnect(ThreadStruct& thread, const ReceiveState& state,
                                                 const CarriedToken& carried)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    const ClientTable::Vouch vouch =
        clients.CheckToken(senderID, carried.carried, carried.token.value);
    if (vouch == ClientTable::Vouch::Refused)
    {
        WriteEvent(thread, kRejected, false);
        return;
    }
    ClientTable::Leaver leaver;
    switch (clients.Part(senderID, state.from, leaver, vouch == ClientTable::Vouch::ByToken))
    {
    case ClientTable::Parting::NotConnected:
        WriteEvent(thread, "NetworkingComponentServer(): Client is not connected.", false);
        return;
    case ClientTable::Parting::Rejected:
        WriteEvent(thread, kRejected, false);
        return;
    case ClientTable::Parting::Left:
        WriteEvent(thread, "NetworkingComponentServer(): Client disconnected.", false);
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
        WriteEvent(thread, kRejected, false);
        return;
    }
    // Reordered or repeated on the way: the player is already further on.
    if (outcome.result == ClientTable::Report::Stale)
    {
        return;
    }
    const ClientRecord& sender = *clients.Find(senderID);
    // Only the socket the client greeted from stands for where it is: its
    // temporary ones come and go. An older report cannot move it back, as
    // it was found stale above.
    const Platform::SocketAddress& at = sender.address;
    if (byToken && carried.token.FromLongLivedSocket() &&
        (at.address != state.from.address || at.port != state.from.port) &&
        clients.Move(senderID, state.from, now))
    {
        WriteEvent(thread, "NetworkingComponentServer(): Client moved.", false);
    }
    if (outcome.returns)
    {
        // Back in view: the others take it up again as they did at first.
        for (const auto& [id, record] : clients.GetRecords())
        {
            if (id != senderID)
            {
                SendGreeting(senderID, sender, record.address);
            }
        }
    }
    RelayToAll(sender.lastReport, senderID);
    if (outcome.proves)
    {
        SendRoster(senderID);
    }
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
        for (const ClientTable::Leaver& leaver : clients.RemoveAt(peer))
        {
            WriteEvent(thread, "NetworkingComponentServer(): Client unreachable.", false);
            TellLeaving(leaver);
        }
    }
}

void NetworkingComponentServer::ExpireSilent(ThreadStruct& thread)
{
    const std::uint32_t now = Platform::GetMilliseconds();
    if (now - lastExpiry < kExpireEveryMilliseconds)
    {
        return;
    }
    lastExpiry = now;
    for (const ClientTable::Expired& change : clients.Expire(now))
    {
        if (change.kind == ClientTable::Expiry::Forgotten)
        {
            WriteEvent(thread, "NetworkingComponentServer(): Client left.", false);
            continue;
        }
        WriteEvent(thread, "NetworkingComponentServer(): Client timed out.", false);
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
    for (const auto& [id, record] : clients.GetRecords())
    {
        if (id != leaver.id)
        {
            SendAs(notice, 0, record.address);
        }
    }
}

void NetworkingComponentServer::SendRoster(std::uint64_t newcomerID)
{
    const Platform::SocketAddress to = clients.Find(newcomerID)->address;
    for (const auto& [id, record] : clients.GetRecords())
    {
        if (id == newcomerID || record.hidden)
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
    SendAs(greeting, id, to);
}

void NetworkingComponentServer::SendWelcome(std::uint32_t entityID, std::uint64_t token,
                                            const Platform::SocketAddress& to)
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
    SendAs(responsePacket, 0, to);
}

void NetworkingComponentServer::SendAs(const Packet& packet, std::uint64_t stampID,
                                       const Platform::SocketAddress& to)
{
    // Copied byte for byte, so the padding travels unchanged.
    Packet copy;
    copy.CopyFrom(packet.Bytes(), Packet::kWireSize);
    StampPacket(copy, stampID);
    SendStampedPacket(sock, copy, to, !settings.quiet, !batchingOutput);
}

void NetworkingComponentServer::RelayToAll(const Packet& packet, std::uint64_t stampID)
{
    if (settings.quiet)
    {
        RelayStampedOnce(packet, stampID);
    }
    else
    {
        RelayStampedEach(packet, stampID);
    }
}

void NetworkingComponentServer::RelayStampedOnce(const Packet& packet, std::uint64_t stampID)
{
    // The per-copy checksum over the whole record was most of a relay's
    // cost; the per-sender order lives on in the one number per report.
    Packet& stamped = relayBuffers->copies[0];
    stamped.CopyFrom(packet.Bytes(), Packet::kWireSize);
    StampPacket(stamped, stampID);
    Platform::OutgoingDatagram* datagrams = relayBuffers->datagrams;
    bool anySent = false;
    auto record = clients.GetRecords().begin();
    const auto end = clients.GetRecords().end();
    while (record != end)
    {
        int count = 0;
        for (; record != end && count < kBatchSize; ++record, ++count)
        {
            datagrams[count] = {stamped.Bytes(), Packet::kWireSize, record->second.address};
        }
        // A failed copy is said and passed over; the others still go.
        for (int start = 0; start < count;)
        {
            const int sent = Platform::SocketSendBatch(sock, datagrams + start, count - start);
            anySent = anySent || sent > 0;
            start += sent;
            if (start < count)
            {
                ReportSend(false, Platform::SocketLastError(), false, true);
                ++start;
            }
        }
    }
    if (anySent)
    {
        ++nextMessageNumber;
    }
}

void NetworkingComponentServer::RelayStampedEach(const Packet& packet, std::uint64_t stampID)
{
    Packet* copies = relayBuffers->copies;
    Platform::OutgoingDatagram* datagrams = relayBuffers->datagrams;
    auto next = clients.GetRecords().begin();
    const auto end = clients.GetRecords().end();
    while (next != end)
    {
        // Stamped ahead with the numbers they get if every send succeeds: a
        // failed one takes no number, so the batch ends there and the rest
        // are stamped again.
        const std::uint32_t firstNumber = nextMessageNumber.load();
        int count = 0;
        for (auto record = next; record != end && count < kBatchSize; ++record, ++count)
        {
            Packet& copy = copies[count];
            copy.CopyFrom(packet.Bytes(), Packet::kWireSize);
            copy.GetHeader().clientID = stampID;
            copy.GetHeader().messageNumber = firstNumber + static_cast<std::uint32_t>(count);
            datagrams[count] = {copy.Bytes(), Packet::kWireSize, record->second.address};
        }
        // The same stamps as StampPacket gives each, the checksums of the
        // batch's copies computed side by side.
        Packet::StampChecksums(copies, count);
        const int sent = Platform::SocketSendBatch(sock, datagrams, count);
        const int error = sent < count ? Platform::SocketLastError() : 0;
        for (int index = 0; index < sent; ++index, ++next)
        {
            ++nextMessageNumber;
            ReportSend(true, 0, true, !batchingOutput);
        }
        if (sent < count)
        {
            ReportSend(false, error, true, true);
            ++next;
        }
    }
}
