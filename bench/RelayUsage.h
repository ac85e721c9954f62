#pragma once

#include <cstdint>
#include <vector>

// What a step's measurement cost the relay and what the system dropped
// meanwhile: the relay's CPU time, and the datagrams thrown away at its
// socket and at the players' (UdpDropCounter), from the measurement's start
// (Start, on the players' thread as it begins) to its end (Finish).
class RelayUsage
{
public:
    RelayUsage(int relayPid, std::vector<std::uint16_t> relayPorts,
               std::vector<std::uint16_t> playerPorts);

    void Start();
    // False when the relay's CPU time could not be read at either end: the
    // relay ended during the step.
    bool Finish();

    std::uint64_t CpuMicroseconds() const { return cpuAfter - cpuBefore; }
    std::uint64_t DroppedAtRelay() const { return droppedAtRelay; }
    std::uint64_t DroppedAtPlayers() const { return droppedAtPlayers; }

private:
    int relayPid;
    std::vector<std::uint16_t> relayPorts;
    std::vector<std::uint16_t> playerPorts;
    bool cpuRead = true;
    std::uint64_t cpuBefore = 0;
    std::uint64_t cpuAfter = 0;
    std::uint64_t droppedAtRelay = 0;
    std::uint64_t droppedAtPlayers = 0;
};
