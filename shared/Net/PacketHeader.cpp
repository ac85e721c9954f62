/*
 * Starts headers with checksum and messageNumber at zero, to be filled in later.
 */
#include "Net/PacketHeader.h"

PacketHeader::PacketHeader() : checksum(0), clientID(0), messageType(), messageNumber(0) {}

PacketHeader::PacketHeader(std::uint64_t clientID, MessageType messageType)
    : checksum(0), clientID(clientID), messageType(messageType), messageNumber(0)
{
}
