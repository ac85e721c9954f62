#pragma once

#include "Util/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Second part of the packet record: bytes 32 to 1055 of the wire layout.
struct PacketBody
{
    static constexpr std::size_t kMessageSize = 1000;

    Vector2<float> position;
    char message[kMessageSize];
    std::uint64_t playerUUID;
    std::uint32_t entityID;

    PacketBody();
    // Text longer than kMessageSize - 1 characters is cut so the NUL fits.
    PacketBody(const char* message, std::uint32_t entityID);

    // The text up to its first NUL, never beyond the field: received packets
    // need not hold a NUL at all.
    std::string MessageText() const;
};
