#pragma once

#include "LoadCounts.h"
#include "LoadTiming.h"
#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "PlayerSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// K players as a relay sees them: one socket each, a greeting repeated until
// welcomed, then a PlayerPosition 60 times a second each with growing message
// numbers, the players' sends spread evenly over each sixtieth of a second.
// Every report carries its send time in its position (whole seconds in x,
// microseconds in y, both exact in a float), which a relay copies unchanged,
// so each relayed copy tells its own latency. Linux only (epoll).
class SimulatedPlayers
{
public:
    static constexpr int kReportsPerSecond = 60;

    // Client ids firstID, firstID + 1, ...
    SimulatedPlayers(int count, std::uint64_t firstID);
    ~SimulatedPlayers();
    SimulatedPlayers(const SimulatedPlayers&) = delete;
    SimulatedPlayers& operator=(const SimulatedPlayers&) = delete;

    bool Open(std::string& problem);
    // One player after the other, a Hello every 100 ms until its Welcome
    // comes; false when one was not welcomed within 10 s.
    bool Greet(const Platform::SocketAddress& relay, std::string& problem);
    // Reports from a thread of their own while this thread receives, until
    // the drain is over. onMeasureStart runs on this thread as the
    // measurement begins.
    LoadCounts Run(const Platform::SocketAddress& relay, const LoadTiming& timing,
                   const std::function<void()>& onMeasureStart);

    std::vector<std::uint16_t> LocalPorts() const;

private:
    struct Player
    {
        PlayerSocket socket;
        std::uint64_t id = 0;
        std::uint32_t nextNumber = 1;
        std::uint32_t entityID = 0;
        Packet report;
    };
    struct Sending;

    static void SendReports(void* sending);
    std::uint64_t MicrosecondsNow() const;

    std::vector<std::unique_ptr<Player>> players;
    std::chrono::steady_clock::time_point epoch;
};
