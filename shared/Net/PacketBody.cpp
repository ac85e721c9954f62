/*
 * Starts bodies zeroed apart from the text and entityID given, and reads the text back within the
 * field's bounds.
 */
#include "Net/PacketBody.h"

#include <cstring>

PacketBody::PacketBody() : position(0.0f, 0.0f), message(), playerUUID(0), entityID(0) {}

PacketBody::PacketBody(const char* message, std::uint32_t entityID)
    : position(0.0f, 0.0f), message(), playerUUID(0), entityID(entityID)
{
    if (message != nullptr)
    {
        // Stops at 999 characters; the zeroed rest of the field supplies the NUL.
        const std::size_t length = strnlen(message, kMessageSize - 1);
        std::memcpy(this->message, message, length);
    }
}

std::string PacketBody::MessageText() const
{
    const void* end = std::memchr(message, '\0', kMessageSize);
    const std::size_t length =
        end == nullptr ? kMessageSize
                       : static_cast<std::size_t>(static_cast<const char*>(end) - message);
    return std::string(message, length);
}
