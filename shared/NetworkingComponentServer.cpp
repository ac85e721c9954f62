/*
 * Relays packets between the clients that have greeted the server. After Init, Setup binds the
 * socket and, for UDP, starts a receive thread that checks each packet and dispatches it by type:
 * a Hello registers its sender, a position is relayed, a Disconnect removes the sender. Replies
 * leave through short-lived NetworkingComponentClient objects, not the bound socket. With TCP,
 * connections are merely accepted and closed. The handlers use the clients map without a lock, so
 * the receive thread is stopped before the destructor clears it.
 */
#include "NetworkingComponentServer.h"

#include "MiscUtils.h"
#include "NetworkingComponentClient.h"
#include "ThreadStruct.h"

#include <cstring>
#include <iostream>
#include <memory>

namespace
{
const std::string kCorrupted =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kRejected =
    "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it names.";

// The pointer is only a carrier for the handle's number through the thread's void* argument; it
// must never be dereferenced.
Platform::SocketHandle HandleFromArgument(void* argument)
{
    return static_cast<Platform::SocketHandle>(reinterpret_cast<std::uintptr_t>(argument));
}

void* ArgumentFromHandle(Platform::SocketHandle socket)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(socket));
}
} // namespace

// The address each client greeted from, by the id its Hello named. It is shared by the whole
// class, so constructing or destroying any server empties it.
std::map<std::uint64_t, Platform::SocketAddress> NetworkingComponentServer::clients;

NetworkingComponentServer::NetworkingComponentServer()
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
    clients.clear();
    std::memset(&address, 0, sizeof(address));
    acceptThread = nullptr;
    isInitialized = false;
}

bool NetworkingComponentServer::Init(NetworkProtocol protocol)
{
    // A second Init fails before StartModule, so it takes no further start-up reference.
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
    // Has to precede the parsing of the text, because it zeroes the whole structure.
    InitAddress(address, port);
    // Only the address asked for: the server's clients are on loopback and
    // nothing else on the network should reach it.
    if (ipAddress == nullptr || Platform::AddressTextToIPv4(ipAddress, &address.address) != 1)
    {
        std::cerr << "NetworkingComponent(): Error during structure initialization with this code: "
                  << Platform::SocketLastError() << std::endl;
        // Cleanup follows the message, since closing the socket could replace the error code being
        // printed. Bind and Listen keep the same order and clean up after themselves, so Setup
        // just returns when they fail.
        Cleanup();
        return false;
    }
    if (!Bind())
    {
        return false;
    }
    if (protocol != NetworkProtocol::TCP)
    {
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
    // The loop is handed the socket and not this, so it touches no member of the server.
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

// Runs while the socket is still open, as the base destructor closes it later. Harmless when no
// thread was started: both halves check first.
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
    RunReceiveLoop(
        threadStruct,
        [](const NetworkingComponent&, ThreadStruct& thread, ReceiveState& state, int length)
        {
            // A packet with a wrong checksum ends here, before its type or sender is looked at.
            if (!AcceptDatagram(thread, state, length, kCorrupted))
            {
                return;
            }
            switch (state.receivedPacket.GetHeader().messageType)
            {
            case MessageType::Hello:
                HandleHello(thread, state);
                break;
            case MessageType::Disconnect:
                HandleDisconnect(thread, state);
                break;
            case MessageType::PlayerPosition:
                HandlePlayerPosition(thread, state);
                break;
            default:
                std::cerr << "NetworkingComponent(): Default case triggered." << std::endl;
                break;
            }
        });
}

// Registers a new id, announces it to the clients and answers with a Welcome. An id already
// present is only logged: its stored address stays and no second Welcome is sent.
void NetworkingComponentServer::HandleHello(ThreadStruct& thread, const ReceiveState& state)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    if (clients.count(senderID) != 0)
    {
        WriteEvent(thread, "NetworkingComponentServer(): Client already connected.", false);
        return;
    }
    // Inserted before the loop below, so the newcomer also receives a copy of its own Hello.
    clients.insert({senderID, state.from});
    WriteEvent(thread, "NetworkingComponentServer(): Client connected.", false);

    // Drawn once for both the relayed copies and the Welcome, so the newcomer and the others know
    // the entity by the same number.
    const std::uint32_t entityID = static_cast<std::uint32_t>(MiscUtils::GenerateRandomNumber());
    for (const auto& [id, clientSock] : clients)
    {
        (void)id;
        SendCopy(state.receivedPacket, senderID, clientSock,
                 [&](Packet& newClientPacket)
                 {
                     newClientPacket.GetBody().playerUUID = senderID;
                     newClientPacket.GetBody().entityID = entityID;
                 });
    }

    NetworkingComponentClient toClient;
    // The Welcome is sent under id 0, whereas the relayed copies go out under the sender's id.
    toClient.Init(0, NetworkProtocol::UDP);
    toClient.CreateSocket();
    toClient.SetTargetAddress(state.from);
    Packet responsePacket;
    responsePacket.Init(1, MessageType::Welcome, "welcome", entityID);
    toClient.Send(responsePacket);
}

void NetworkingComponentServer::HandleDisconnect(ThreadStruct& thread, const ReceiveState& state)
{
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    if (clients.count(senderID) == 0)
    {
        WriteEvent(thread, "NetworkingComponentServer(): Client is not connected.", false);
        return;
    }
    // Only a sender at the registered address may remove the entry. Unknown ids were sorted out
    // above, so they get their own log line.
    if (!IsNamedSender(state.receivedPacket, state.from))
    {
        WriteEvent(thread, kRejected, false);
        return;
    }
    clients.erase(senderID);
    WriteEvent(thread, "NetworkingComponentServer(): Client disconnected.", false);
}

void NetworkingComponentServer::HandlePlayerPosition(ThreadStruct& thread,
                                                     const ReceiveState& state)
{
    // Also refuses an id that never said Hello, since it has no entry to match.
    if (!IsNamedSender(state.receivedPacket, state.from))
    {
        WriteEvent(thread, kRejected, false);
        return;
    }
    const std::uint64_t senderID = state.receivedPacket.GetHeader().clientID;
    // The sender is not left out: it gets its own position back, marked with its own id in
    // playerUUID.
    for (const auto& [id, clientSock] : clients)
    {
        (void)id;
        SendCopy(state.receivedPacket, senderID, clientSock,
                 [&](Packet& updatePosPacket) { updatePosPacket.GetBody().playerUUID = senderID; });
    }
}

// Compares the IP and not the port, because a client's position reports leave from components made
// for one send. A Hello from port 5000 and a position from port 5001 on the same host therefore
// both match. The lookup uses find, so an unknown id is not added to the map.
bool NetworkingComponentServer::IsNamedSender(const Packet& packet,
                                              const Platform::SocketAddress& from)
{
    const auto found = clients.find(packet.GetHeader().clientID);
    return found != clients.end() && found->second.address == from.address;
}

// Sends target its own edited copy of source, stamped with id as the client id. The temporary
// component closes its socket and returns its start-up reference on leaving. No result is handed
// back, so a failed send to one client does not stop a caller's loop over the others.
template <typename Edit>
void NetworkingComponentServer::SendCopy(const Packet& source, std::uint64_t id,
                                         const Platform::SocketAddress& target, Edit edit)
{
    NetworkingComponentClient toClient;
    toClient.Init(id, NetworkProtocol::UDP);
    toClient.CreateSocket();
    toClient.SetTargetAddress(target);
    // Copied byte for byte, so the padding travels unchanged.
    Packet copy;
    copy.CopyFrom(source.Bytes(), Packet::kWireSize);
    // Must come before Send, which computes the checksum; an edit made later would not match it.
    edit(copy);
    toClient.Send(copy);
}
