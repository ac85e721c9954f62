#pragma once

#include <cstdint>

// Transport of a networking component. Only UDP carries packets; TCP binds,
// listens and connects but exchanges nothing.
enum class NetworkProtocol : std::uint8_t
{
    UDP = 1,
    TCP = 2,
};
