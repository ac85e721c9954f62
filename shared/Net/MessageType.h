#pragma once

#include <cstdint>

// The kind of a packet, carried in one byte. Values outside this list are
// allowed on the wire and reach the receivers' default handling.
enum class MessageType : std::uint8_t
{
    Hello = 1,
    Welcome = 2,
    Disconnect = 3,
    PlayerPosition = 5,
    // "Who is there?": asked of a server by a client looking for games, on
    // the game port, and its answer. Neither needs a greeting.
    ServerInfoRequest = 6,
    ServerInfo = 7,
};
