#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "Util/Vector2.h"

#include <cstdint>
#include <string>

// What the server keeps about one client, from its greeting on.
struct ClientRecord
{
    // Where the greeting came from (IP and port): where everything for this
    // client goes.
    Platform::SocketAddress address{};
    std::uint32_t entityID = 0;
    // What the greeting said (a name, or "hello"): newcomers learn it with
    // the roster. At most a message field's worth.
    std::string greetingText = "hello";
    // Milliseconds of the server's monotonic clock.
    std::uint32_t lastHeard = 0;

    // The last report relayed for this client, as relayed, and the client's
    // own message number on it; a newcomer is shown it.
    bool hasReport = false;
    std::uint32_t lastReportNumber = 0;
    Packet lastReport;

    // A report carrying the welcomed entity id: whoever greeted got the
    // Welcome, so the greeting was not made up with someone else's address.
    bool answeredWelcome = false;
    // Such a report from the greeting's IP and port: replies reach the
    // client there.
    bool provedAddress = false;
    // Set by each greeting answered: the next proving report brings the
    // others' greetings and reports.
    bool awaitsRoster = true;
    // Silent past the timeout: out of the others' view, still relayed to.
    bool hidden = false;
    // The session token its Welcome carried (0: none could be drawn), and
    // whether the client has returned it: from then on a datagram naming it
    // must carry it, from any address. Never sent anywhere else.
    std::uint64_t token = 0;
    bool returnsToken = false;
    // The system said its port is closed: nothing is sent there until a
    // datagram shows where the client is, and it is removed if none does
    // within the grace (a client that returns its token only: it alone can
    // be told apart from whoever else takes its old address).
    bool unreachable = false;
    std::uint32_t unreachableSince = 0;

    // A spectator watches without an avatar: it has a place of its own,
    // apart from the players', sends no reports and stays by repeating its
    // greeting. Where its camera looks, when its greeting said, places it
    // among the players for a relay by nearness.
    bool spectator = false;
    bool hasCamera = false;
    Vector2<float> camera;

    // Where a relay by nearness places the client: its newest report, or a
    // spectator's camera.
    bool HasPlace() const { return spectator ? hasCamera : hasReport; }
    Vector2<float> Place() const { return spectator ? camera : lastReport.GetBody().position; }
};
