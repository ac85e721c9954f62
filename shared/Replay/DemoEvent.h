#pragma once

#include "Net/Packet.h"

#include <cstdint>

// One thing the Server saw, as a recording gives it back: the packet as the
// Server relayed it (a Hello with the newcomer's id, name and entity; a
// report as its sender sent it, token section zeroed; a Disconnect naming the
// leaver), with its checksum stamped, so a client's packet handling takes it
// as it would a datagram.
struct DemoEvent
{
    enum class Kind
    {
        Greeting,
        Report,
        Leave,
    };

    DemoEvent() = default;
    // The packet's bytes are copied whole, padding included, so that its
    // checksum still holds in the copy.
    DemoEvent(const DemoEvent& other);
    DemoEvent& operator=(const DemoEvent& other);

    Kind kind = Kind::Report;
    // Milliseconds since the recording began, when the Server received it.
    std::uint32_t time = 0;
    Packet packet;

    // False for a packet kind a recording does not hold.
    static bool KindOf(MessageType type, Kind& kind);
};
