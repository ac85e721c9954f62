/*
 * Runs the client's end of the exchange: it addresses one server, sends it stamped packets and
 * sorts what comes back. Init comes first, then Setup, then Send or StartReceiving. Each received
 * datagram passes through HandleDatagram, which drops strangers' and corrupted ones, sets the
 * client's own reports apart and gives the rest to the program's handler. A Welcome brings the
 * session token that later sends carry. The client id, the token and the entity maps are static,
 * so a component made for one send uses the same ones as the long-lived component.
 */
#include "Net/NetworkingComponentClient.h"

#include "Net/SessionToken.h"
#include "Util/ProgramSettings.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{
const std::string kCorruptedFromServer =
    "NetworkingComponentServer(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kNotForThisClient =
    "NetworkingComponentServer(): The packet received is not for this client.";
const std::string kNotFromServer =
    "NetworkingComponentServer(): [REJECTED] The packet received does not come from the server.";
} // namespace

std::atomic<std::uint64_t> NetworkingComponentClient::clientID{0};
std::atomic<std::uint64_t> NetworkingComponentClient::sessionToken{0};
std::unordered_map<std::uint32_t, GameObject*> NetworkingComponentClient::localEntities;
std::map<std::uint64_t, std::map<std::uint64_t, GameObject*>>
    NetworkingComponentClient::remotePlayers;
std::mutex NetworkingComponentClient::entitiesMutex;
NetworkingComponentClient* NetworkingComponentClient::positionReporter = nullptr;

NetworkingComponentClient::NetworkingComponentClient()
{
    Uninit();
}

NetworkingComponentClient::~NetworkingComponentClient()
{
    // The thread uses this object and its socket, so it has to end before the fields are reset and
    // the base closes the socket.
    StopReceiving();
    Uninit();
}

void NetworkingComponentClient::Uninit()
{
    isInitialized = false;
    ipAddress = nullptr;
    std::memset(&targetAddress, 0, sizeof(targetAddress));
    // clientID is static: under this setting, constructing or destroying any component sets it to
    // 0 for all of them until the next Init.
    if (ProgramSettings::Get().perComponentClientID)
    {
        clientID.store(0);
    }
}

// A second Init returns false and changes neither the id nor the start-up count.
bool NetworkingComponentClient::Init(std::uint64_t id, NetworkProtocol protocol)
{
    if (isInitialized || !StartModule(protocol))
    {
        return false;
    }
    if (ProgramSettings::Get().perComponentClientID)
    {
        clientID.store(id);
    }
    else
    {
        // Replaces the id only while it is 0: if the first Init passes 5, a later one passing 9
        // leaves it at 5.
        std::uint64_t unset = 0;
        clientID.compare_exchange_strong(unset, id);
    }
    isInitialized = true;
    return true;
}

// Needs Init before it, which sets the protocol. InitAddress clears the whole address, so it has
// to run before InitTargetStructure writes the IP into it. The steps that fail clean up after
// themselves, so the early returns only pass the result on.
bool NetworkingComponentClient::Setup(const char* ipAddress, int port)
{
    if (!CreateSocket())
    {
        return false;
    }
    InitAddress(targetAddress, port);
    this->ipAddress = ipAddress;
    if (!InitTargetStructure())
    {
        return false;
    }
    if (protocol == NetworkProtocol::TCP)
    {
        return Connect();
    }
    return true;
}

bool NetworkingComponentClient::InitTargetStructure()
{
    // A text that is not a dotted address fails as an error does: a target
    // of 0.0.0.0 would only fail later, at each send.
    const int result = Platform::AddressTextToIPv4(ipAddress, &targetAddress.address);
    // Only 1 means that the text was converted.
    if (result != 1)
    {
        std::cerr << "NetworkingComponent(): Error during structure initialization with this code: "
                  << Platform::SocketLastError() << std::endl;
        Cleanup();
        return false;
    }
    std::cout << "NetworkingComponent(): Target structure successfully initialized with ip "
                 "address: ["
              << ipAddress << ":" << port << "]." << std::endl;
    return true;
}

// Used for TCP alone; a UDP component stays unconnected and names the target at each send.
bool NetworkingComponentClient::Connect()
{
    if (!Platform::SocketConnect(sock, targetAddress))
    {
        std::cerr << "NetworkingComponent(): Cannot connect to the server: [" << ipAddress << ":"
                  << port << "] - Error code: " << Platform::SocketLastError() << std::endl;
        Cleanup();
        return false;
    }
    std::cout << "NetworkingComponent(): Connected to the server: [" << ipAddress << ":" << port
              << "]" << std::endl;
    return true;
}

// HandleDatagram compares senders with this address, so changing it also changes whose datagrams
// are accepted.
void NetworkingComponentClient::SetTargetAddress(const Platform::SocketAddress& address)
{
    std::memcpy(&targetAddress, &address, sizeof(targetAddress));
}

bool NetworkingComponentClient::Send(Packet& packet)
{
    // Loaded once, so that the value tested is the value written even if a Welcome replaces the
    // token meanwhile.
    const std::uint64_t token = sessionToken.load();
    if (token != 0 && packet.GetHeader().messageType != MessageType::Hello)
    {
        SessionToken section;
        section.value = token;
        section.flags = longLived ? SessionToken::kFromLongLivedSocket : 0;
        section.WriteTo(packet);
    }
    // Must follow the token section, otherwise the checksum would not match the packet that is
    // sent.
    StampPacket(packet, clientID.load());
    // Comes after the stamping, so the caller's packet has been changed even when false is
    // returned here.
    if (protocol != NetworkProtocol::UDP)
    {
        std::cerr << "NetworkingComponent(): This function is not implemented: " << std::endl;
        return false;
    }
    return SendStampedPacket(sock, packet, targetAddress, !ProgramSettings::Get().quiet);
}

bool NetworkingComponentClient::StartReceiving()
{
    // The system's default queue holds a few dozen of a full match's reports:
    // a receive thread that stalls for a moment (a busy machine, a page of
    // the log written) would lose the rest. A refusal is no reason not to
    // play.
    Platform::SocketReceiveBufferSize(sock, kReceiveQueueBytes);
    // Without a timeout a blocking receive would not return on a quiet line, and the idle handler
    // would not be called. The timeout is decided here, so the handler has to be set before
    // receiving starts.
    if (ProgramSettings::Get().handleClientIdle != nullptr)
    {
        Platform::SocketSetReceiveTimeout(sock, kIdleWakeMilliseconds);
    }
    return StartReceivingWith(&ReceiveLoop);
}

void NetworkingComponentClient::StopReceiving()
{
    StopReceiveThread();
}

void NetworkingComponentClient::ReceiveLoop(void* threadStruct)
{
    if (ProgramSettings::Get().handleClientPacket == nullptr)
    {
        return;
    }
    RunReceiveLoop(threadStruct,
                   [](const NetworkingComponent& component, ThreadStruct& thread,
                      ReceiveState& state, int length)
                   {
                       // The downcast holds because StartReceiving registers its own component, a
                       // NetworkingComponentClient, under the socket that this thread reads.
                       static_cast<const NetworkingComponentClient&>(component).HandleDatagram(
                           thread, state, length);
                   });
}

void NetworkingComponentClient::HandleDatagram(ThreadStruct& thread, ReceiveState& state,
                                               int length) const
{
    const ProgramSettings& settings = ProgramSettings::Get();
    const ProgramSettings::ClientPacketHandler handlePacket = settings.handleClientPacket;
    // This Server answers from the port it receives on, but a server that
    // sends each answer through a component of its own does so from a new
    // port each time, always from its own address: the address alone tells
    // the server's datagrams from a stranger's.
    if (state.from.address != targetAddress.address)
    {
        WriteEvent(thread, kNotFromServer, false);
        return;
    }
    if (!AcceptDatagram(thread, state, length, kCorruptedFromServer, !settings.quiet))
    {
        return;
    }
    // Counted after the address and checksum tests, so a stranger's or a damaged datagram does not
    // make the server look alive.
    ++heardCount;
    const Packet& packet = state.receivedPacket;
    const MessageType type = packet.GetHeader().messageType;
    const bool isWelcome = type == MessageType::Welcome;
    // A Welcome is exempt because it must reach the handler even when it names this client's own
    // id.
    if (packet.GetBody().playerUUID == clientID.load() && !isWelcome)
    {
        if (type == MessageType::PlayerPosition && settings.handleOwnReport != nullptr)
        {
            settings.handleOwnReport(packet);
        }
        // Every report of this client's comes back to it: one line each.
        WriteEvent(thread, kNotForThisClient, false,
                   !settings.quiet || type != MessageType::PlayerPosition);
        return;
    }
    SessionToken token;
    // A Welcome without a readable token, or with token 0, leaves an earlier token in place.
    if (isWelcome && SessionToken::ReadFrom(packet, token) == RecordReader::Result::Read &&
        token.value != 0)
    {
        // Stored before the handler runs, so a packet sent from inside it already carries the new
        // token.
        sessionToken = token.value;
    }
    if (handlePacket != nullptr)
    {
        handlePacket(packet, thread.logsManager);
    }
    // Only now: whoever sees the count also sees the entity it mapped.
    if (isWelcome)
    {
        ++welcomeCount;
    }
}

// The map is keyed by entity id, so finding an object means walking all of it. The caller must not
// hold entitiesMutex, which is not recursive.
bool NetworkingComponentClient::IsLocalEntity(const GameObject* gameObject)
{
    const std::lock_guard<std::mutex> lock(entitiesMutex);
    for (const auto& entry : localEntities)
    {
        if (entry.second == gameObject)
        {
            return true;
        }
    }
    return false;
}

void NetworkingComponentClient::SendPlayerPosition(Vector2<float> position, GameObject* gameObject)
{
    // Sent outside the lock: the receive thread must not wait on a send.
    std::vector<std::uint32_t> entityIDs;
    {
        const std::lock_guard<std::mutex> lock(entitiesMutex);
        // The same object may stand under several ids; each gets a report of its own. An object
        // that is not in the map gives an empty list, and nothing is sent.
        for (const auto& [entityID, entity] : localEntities)
        {
            if (entity == gameObject)
            {
                entityIDs.push_back(entityID);
            }
        }
    }
    for (const std::uint32_t entityID : entityIDs)
    {
        Packet packet;
        packet.Init(clientID.load(), MessageType::PlayerPosition, "Player position update", 0);
        packet.GetBody().position = position;
        packet.GetBody().entityID = entityID;
        packet.GetBody().playerUUID = clientID.load();
        // Runs after the standard fields are set, so it can build on them or replace them, and
        // before Send, so that its changes are covered by the checksum.
        if (ProgramSettings::Get().fillReport != nullptr)
        {
            ProgramSettings::Get().fillReport(packet);
        }
        Send(packet);
    }
}
