#pragma once

#include "LoadTiming.h"
#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "PlayerSocket.h"
#include "WalkProbe.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What to walk in, and what counts as near.
struct WalkArea
{
    float width = 5000.0f;
    float height = 5000.0f;
    // The relay's nearness radius. Copies are owed at once to the players
    // within it of the sender (all of them when the relay sends every report
    // to everyone), and players beyond it wait for far updates.
    float radius = 600.0f;
    bool relayByNearness = true;
};

// What the walking players saw of the reports sent during the measurement.
struct WalkCounts
{
    std::uint64_t reportsSent = 0;
    // Reports whose slot had passed too long ago when the sending thread
    // got to them: not sent.
    std::uint64_t reportsSkipped = 0;
    // Copies owed at once, and those of them received.
    std::uint64_t owed = 0;
    std::uint64_t owedReceived = 0;
    // Arrival minus send time of the copies to players near the sender, µs:
    // arrival as the system stamped it when the copy reached the player's
    // socket (the relay's latency), and as the players' thread read it (with
    // the benchmark's own delays).
    std::vector<double> nearLatencies;
    std::vector<double> nearReadLatencies;
    // How late each report left after its slot in the even spread, µs: the
    // players' sending thread's own delays, which bunch the reports.
    std::vector<double> sendLags;
    // Time between two copies of one sender at a player far from it, µs.
    std::vector<double> farIntervals;
    // Every copy received during the measurement, and during the
    // measurement and the drain.
    std::uint64_t copiesMeasured = 0;
    std::uint64_t copiesInStep = 0;
};

// K players that walk inside an arena at a player's speed (200 units a
// second), each in a random direction that changes every 1 to 3 s, turning
// back at the walls, and report their real positions 60 times a second,
// spread evenly like SimulatedPlayers. The send time rides in the report's
// record (WalkProbe), with which players stood near and far. Linux only.
class WalkingPlayers
{
public:
    static constexpr int kReportsPerSecond = 60;
    static constexpr float kSpeed = 200.0f;
    // Nearness is owed or counted only this clearly: the relay places each
    // player where its last report put it, up to a sixtieth of a second ago.
    static constexpr float kMargin = 10.0f;

    WalkingPlayers(int count, std::uint64_t firstID, const WalkArea& area);
    ~WalkingPlayers();
    WalkingPlayers(const WalkingPlayers&) = delete;
    WalkingPlayers& operator=(const WalkingPlayers&) = delete;

    bool Open(std::string& problem);
    bool Greet(const Platform::SocketAddress& relay, std::string& problem);
    WalkCounts Run(const Platform::SocketAddress& relay, const LoadTiming& timing,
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
        float x = 0.0f;
        float y = 0.0f;
        float directionX = 1.0f;
        float directionY = 0.0f;
        std::uint64_t lastMove = 0; // µs since the epoch
        std::uint64_t nextTurn = 0;
    };
    struct Sending;

    static void SendReports(void* sending);
    void Walk(Player& player, std::uint64_t now);
    std::uint64_t MicrosecondsNow() const;
    // A real-time stamp of the system's on the clock of MicrosecondsNow.
    std::uint64_t FromRealTime(std::uint64_t nanoseconds) const;

    WalkArea area;
    WalkProbe probe;
    std::uint32_t randomState = 12345;
    std::vector<std::unique_ptr<Player>> players;
    std::chrono::steady_clock::time_point epoch;
    // The real-time clock at the epoch, µs.
    std::int64_t realTimeAtEpoch = 0;
};
