#include "ClientPacketHandler.h"

void HandleClientPacket(const Packet& packet, LogsManager* logs)
{
    // Remote players and the welcome come with the multiplayer scene; until
    // then a valid packet is only dumped.
    (void)packet;
    (void)logs;
}
