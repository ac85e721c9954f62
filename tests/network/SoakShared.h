#pragma once

#include "Platform/PlatformSocket.h"
#include "UdpTestSocket.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// What the clients of one soak share. The test's one thread owns it and all
// the clients.
struct SoakShared
{
    using Clock = std::chrono::steady_clock;

    // A leave notice as one client received it.
    struct Notice
    {
        std::uint64_t receiver = 0;
        std::uint64_t player = 0;
        std::uint32_t entityID = 0;
        std::uint32_t serverNumber = 0;
        Clock::time_point at;
    };

    Platform::SocketAddress server{};
    // Sockets on other loopback addresses that send in the clients' names:
    // none of them ever greets, so none may ever receive anything.
    std::vector<std::unique_ptr<UdpTestSocket>> forgers;
    // The y of every report a client sends, by client id: a relay shows
    // whose report it carries.
    std::map<std::uint64_t, float> tags;
    // Clients that greeted and have not left since: each report the server
    // takes goes to every one of them.
    int greeted = 0;
    // Of those, the ones that reported since they greeted: a newcomer's
    // first report brings it the last report of each.
    int reporting = 0;
    // Malformed datagrams take the kinds in turn, so that every kind is sent
    // whatever the length of the run.
    int nextMalformed = 0;
    std::vector<Notice> notices;
};
