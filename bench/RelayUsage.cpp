/*
 * Brackets the measurement with two readings of the relay's CPU time and of the drop counters, and
 * keeps the differences.
 */
#include "RelayUsage.h"

#include "ProcessUsage.h"
#include "UdpDropCounter.h"

#include <utility>

RelayUsage::RelayUsage(int relayPid, std::vector<std::uint16_t> relayPorts,
                       std::vector<std::uint16_t> playerPorts)
    : relayPid(relayPid), relayPorts(std::move(relayPorts)), playerPorts(std::move(playerPorts))
{
}

void RelayUsage::Start()
{
    cpuRead = ProcessUsage::ReadCpuMicroseconds(relayPid, cpuBefore);
    droppedAtRelay = UdpDropCounter::DroppedAt(relayPorts);
    droppedAtPlayers = UdpDropCounter::DroppedAt(playerPorts);
}

bool RelayUsage::Finish()
{
    // The new reading stands first, so it is made even when the one in Start failed.
    cpuRead = ProcessUsage::ReadCpuMicroseconds(relayPid, cpuAfter) && cpuRead;
    // Until here the field holds the count from Start, so Finish may run only once per Start.
    droppedAtRelay = UdpDropCounter::DroppedAt(relayPorts) - droppedAtRelay;
    droppedAtPlayers = UdpDropCounter::DroppedAt(playerPorts) - droppedAtPlayers;
    return cpuRead;
}
