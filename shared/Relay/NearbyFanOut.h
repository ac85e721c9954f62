#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "Relay/ClientTable.h"
#include "Relay/FarSweep.h"
#include "Relay/NearbyGrid.h"

#include <cstdint>
#include <functional>
#include <vector>

// Who a report goes to when the server relays by nearness. A report goes at
// once to its sender and to every player whose newest reported position lies
// within the radius of the sender's (the radius plus a shot's reach when the
// report carries shots, so that no hit is lost to distance); each sender's
// newest report goes to the players farther away once a period (FarSweep).
// A player that has not reported yet is far from everyone. The work for one
// report looks at the grid cells around the sender, never at every player.
// It only picks addresses from the client table; the server sends. Receive
// thread only.
class NearbyFanOut
{
public:
    // How far a shot flies: 300 units a second for its 3 s.
    static constexpr float kShotReach = 900.0f;

    NearbyFanOut(std::uint32_t radius, std::uint32_t arenaWidth, std::uint32_t arenaHeight);

    // After the table took the sender's report (its lastReport): the sender
    // now stands where that report says, and to holds, in ascending id order,
    // the addresses the report goes to at once.
    void TakeReport(const ClientTable& clients, std::uint64_t senderID, std::uint32_t now,
                    std::vector<Platform::SocketAddress>& to);

    // A spectator stands where its camera looks: reports near it come at
    // once, the others with the far turns. It sends none, so it has no turn
    // of its own.
    void PlaceWatcher(std::uint64_t id, const Vector2<float>& camera) { grid.Place(id, camera); }

    // For every sender whose turn came: its last report and the addresses of
    // the players far from it, in ascending id order. Senders out of view
    // or gone take no turn.
    using FarSend = std::function<void(std::uint64_t senderID, const Packet& report,
                                       const std::vector<Platform::SocketAddress>& to)>;
    void SweepFar(const ClientTable& clients, std::uint32_t now, const FarSend& send);

    // The report's record holds at least one shot.
    static bool CarriesShots(const Packet& report);

private:
    float radius;
    NearbyGrid grid;
    FarSweep sweep;
    // Kept between calls so that relaying allocates nothing once warm.
    std::vector<std::uint64_t> candidates;
    std::vector<std::uint64_t> due;
    std::vector<Platform::SocketAddress> farTargets;
};
