/*
 * Handles what the client's receive loop reads: a datagram must come from the server's address,
 * pass AcceptDatagram and not carry this client's own id before HandleClientPacket gets it. The
 * checks run in that order, and a datagram that fails one goes no further.
 */
#include "ClientPacketHandler.h"
#include "NetworkingComponentClient.h"
#include "ThreadStruct.h"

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
    RunReceiveLoop(threadStruct,
                   [](const NetworkingComponent& component, ThreadStruct& thread,
                      ReceiveState& state, int length)
                   {
                       // The cast is unchecked, so this loop may only be run for a component that
                       // really is a NetworkingComponentClient.
                       const auto& owner = static_cast<const NetworkingComponentClient&>(component);
                       // The server answers from a new port each time, but always from its
                       // own address; anything else is a stranger's datagram.
                       if (state.from.address != owner.targetAddress.address)
                       {
                           WriteEvent(thread, kNotFromServer, false);
                           return;
                       }
                       // The packet in state is read only after this returns true.
                       if (!AcceptDatagram(thread, state, length, kCorrupted))
                       {
                           return;
                       }
                       const Packet& packet = state.receivedPacket;
                       // A packet with this client's own id is dropped unless it is a Welcome,
                       // which passes with any id. The id is loaded afresh for each packet.
                       if (packet.GetBody().playerUUID == clientID.load() &&
                           packet.GetHeader().messageType != MessageType::Welcome)
                       {
                           WriteEvent(thread, kNotForThisClient, false);
                           return;
                       }
                       HandleClientPacket(packet, thread.logsManager);
                   });
}
