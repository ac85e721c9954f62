#pragma once

#include "Net/ArenaSize.h"
#include "Replay/RecordSettings.h"
#include "Util/LogRotation.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the server program may be told at start; the defaults are the
// server's behaviour when it is told nothing.
struct ServerSettings
{
    int port = 15000;
    // The local IPv4 address the socket is bound to: loopback keeps the
    // server to this machine; 0.0.0.0 takes players from every interface.
    std::string bindAddress = "127.0.0.1";
    // Clients known at once; a greeting beyond it is turned away.
    std::size_t maxClients = 256;
    // Spectators known at once, counted apart from the players: a watcher
    // never takes a player's place.
    std::size_t maxSpectators = 16;
    // Silence after which a client leaves the others' view.
    std::uint32_t timeoutMilliseconds = 30 * 1000;
    // Silence after which a client out of view is forgotten altogether.
    std::uint32_t forgetAfterMilliseconds = 600 * 1000;

    // New ids per source IP (all its ports together), as tokens in a bucket:
    // an IP may add newIdsBurstPerIP at once (64 players on one machine
    // joining together) and regains newIdsPerSecondPerIP each second. A flood
    // of greetings that never answer their Welcome is removed after the
    // timeout, so one IP holds at most about burst + rate x timeout of them.
    std::uint32_t newIdsBurstPerIP = 64;
    double newIdsPerSecondPerIP = 1.0;
    // Places of the table one IP may hold; 0 stands for half of maxClients,
    // rounded up, so one flooding IP leaves the other half to everyone else.
    std::size_t maxClientsPerIP = 0;

    // What the match is called where players look for games; checked as a
    // player's name is.
    std::string title = "Zentrofa";

    // The console keeps the event lines only, without a line per datagram
    // received or sent; the log keeps everything.
    bool quiet = false;
    // Bounds of the receive thread's log files.
    LogRotation logRotation;
    // Announced in every Welcome; none by default, an open plane.
    ArenaSize arena;
    // Relay by nearness: a report goes at once to the players within this
    // many world units of its sender, and to the others once a second. 0:
    // every report to everyone. Needs an arena.
    std::uint32_t nearbyRadius = 0;

    // Counters served over HTTP for Prometheus, on a TCP port of their own;
    // off unless asked for. With metricsPortFromGamePort the port is the game
    // port plus metricsPort, so that one option serves every instance of a
    // service named after its game port.
    bool metrics = false;
    std::string metricsAddress = "127.0.0.1";
    int metricsPort = 0;
    bool metricsPortFromGamePort = false;

    // Every match written to files in a folder; off unless asked for.
    RecordSettings record;

    int MetricsPort() const { return metricsPortFromGamePort ? port + metricsPort : metricsPort; }

    std::size_t ClientsPerIP() const
    {
        return maxClientsPerIP != 0 ? maxClientsPerIP : (maxClients + 1) / 2;
    }
};
