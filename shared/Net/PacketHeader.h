#pragma once

#include "Net/MessageType.h"

#include <cstdint>

// First part of the packet record: bytes 8 to 31 of the wire layout.
struct PacketHeader
{
    std::uint64_t checksum;
    std::uint64_t clientID;
    MessageType messageType;
    std::uint32_t messageNumber;

    PacketHeader();
    PacketHeader(std::uint64_t clientID, MessageType messageType);
};
