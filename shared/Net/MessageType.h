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
};
