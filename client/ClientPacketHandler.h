#pragma once

class LogsManager;
class Packet;

// What the client's receive thread does with a valid packet from the server
// that is not about this client itself. Runs on the receive thread.
void HandleClientPacket(const Packet& packet, LogsManager* logs);
