#include "ClientPacketHandler.h"
#include "NetworkingComponentClient.h"
#include "ThreadStruct.h"

#include <memory>
#include <string>

namespace
{
const std::string kCorrupted =
    "NetworkingComponentServer(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kNotForThisClient =
    "NetworkingComponentServer(): The packet received is not for this client.";
const std::string kNotFromServer =
    "NetworkingComponentServer(): [REJECTED] The packet received does not come from the server.";
} // namespace

// The client keeps the first non-zero id it is given for the whole process.
const bool NetworkingComponentClient::perComponentClientID = false;

void NetworkingComponentClient::ReceiveLoop(void* threadStruct)
{
    ThreadStruct& thread = *static_cast<ThreadStruct*>(threadStruct);
    const NetworkingComponentClient* owner = static_cast<const NetworkingComponentClient*>(
        FindReceiver(static_cast<Platform::SocketHandle>(thread.parameter)));
    if (owner == nullptr)
    {
        return;
    }
    const std::unique_ptr<ReceiveState> state = std::make_unique<ReceiveState>();
    for (;;)
    {
        int length = 0;
        const ReceiveResult result = owner->ReceiveDatagram(thread, *state, length);
        if (result == ReceiveResult::Stopped)
        {
            return;
        }
        if (result == ReceiveResult::Error)
        {
            continue;
        }
        // The server answers from a new port each time, but always from its
        // own address; anything else is a stranger's datagram.
        if (state->from.address != owner->targetAddress.address)
        {
            WriteEvent(thread, kNotFromServer, false);
            continue;
        }
        if (!AcceptDatagram(thread, *state, length, kCorrupted))
        {
            continue;
        }
        const Packet& packet = state->receivedPacket;
        if (packet.GetBody().playerUUID == clientID.load() &&
            packet.GetHeader().messageType != MessageType::Welcome)
        {
            WriteEvent(thread, kNotForThisClient, false);
            continue;
        }
        HandleClientPacket(packet, thread.logsManager);
    }
}
