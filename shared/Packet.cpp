/*
 * Builds, checks and logs the fixed-size record that is both the object in memory and the bytes on
 * the wire, so no field is converted on the way. A sender fills the record with Init and calls
 * StampChecksum last, because the sum covers the whole record. A receiver lays the datagram over
 * the object with CopyFrom, and VerifyChecksum then recomputes the sum in place. That makes the
 * layout and the zeroed padding part of the protocol.
 */
#include "Packet.h"

#include "EscapedText.h"
#include "LogsManager.h"
#include "NetworkingComponent.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

static_assert(std::is_standard_layout<Packet>::value, "the record is its own wire layout");
static_assert(std::is_trivially_copyable<Packet>::value, "received bytes are copied in");
// The parts add up: 8 bytes before the header, 24 of header and 1024 of body make 1056.
static_assert(sizeof(Packet) == Packet::kWireSize, "a packet is 1056 bytes on the wire");
static_assert(sizeof(PacketHeader) == 24, "the header is bytes 8 to 31");
static_assert(sizeof(PacketBody) == 1024, "the body is bytes 32 to 1055");
// offsetof counts from the start of the part, the texts from the start of the packet:
// messageNumber is at 8 + 20 = 28.
static_assert(offsetof(PacketHeader, checksum) == 0, "checksum at 8");
static_assert(offsetof(PacketHeader, clientID) == 8, "clientID at 16");
static_assert(offsetof(PacketHeader, messageType) == 16, "messageType at 24");
static_assert(offsetof(PacketHeader, messageNumber) == 20, "messageNumber at 28");
static_assert(offsetof(PacketBody, position) == 0, "position at 32");
static_assert(offsetof(PacketBody, message) == 8, "message at 40");
static_assert(offsetof(PacketBody, playerUUID) == 1008, "playerUUID at 1040");
static_assert(offsetof(PacketBody, entityID) == 1016, "entityID at 1048");
static_assert(sizeof(MessageType) == 1, "the message type is one byte");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The packet record is sent as it lies in memory, which must be little-endian."
#endif

Packet::Packet()
{
    // Padding is covered by the checksum and goes on the wire: it must never
    // carry leftovers of the stack.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    static_assert(offsetof(Packet, isInitialized) == 0, "isInitialized at 0");
    static_assert(offsetof(Packet, header) == 8, "header at 8");
    static_assert(offsetof(Packet, body) == 32, "body at 32");
    Uninit();
}

// Refuses a packet that is already initialized and leaves it as it was; Uninit has to come first.
// Fields without a parameter, such as messageNumber and position, stay zero.
bool Packet::Init(std::uint64_t clientID, MessageType messageType, const char* message,
                  std::uint32_t entityID)
{
    if (isInitialized)
    {
        return false;
    }
    // Built in place rather than assigned, so that padding stays zero.
    std::memset(static_cast<void*>(&header), 0, sizeof(header));
    header.clientID = clientID;
    header.messageType = messageType;
    std::memset(static_cast<void*>(&body), 0, sizeof(body));
    if (message != nullptr)
    {
        // Stops one byte short, so the zero from the memset ends the text; a longer message is
        // cut.
        std::memcpy(body.message, message, strnlen(message, PacketBody::kMessageSize - 1));
    }
    body.entityID = entityID;
    isInitialized = true;
    return true;
}

void Packet::Uninit()
{
    isInitialized = false;
    std::memset(static_cast<void*>(&header), 0, sizeof(header));
    std::memset(static_cast<void*>(&body), 0, sizeof(body));
}

// A short input replaces only the front of the record: 100 bytes change offsets 0 to 99, while
// 2000 are cut to 1056.
void Packet::CopyFrom(const void* data, int length)
{
    if (data == nullptr || length <= 0)
    {
        return;
    }
    const std::size_t count = static_cast<std::size_t>(length < kWireSize ? length : kWireSize);
    std::memcpy(Bytes(), data, count);
}

bool Packet::VerifyChecksum(std::uint64_t& receivedChecksum)
{
    receivedChecksum = header.checksum;
    // The sender summed the record with this field zero, so it must be zero here too. It stays
    // zero afterwards, which is why the received value is handed out separately.
    header.checksum = 0;
    return Vorn::NetworkingComponent::ComputeChecksum(Bytes(), kWireSize) == receivedChecksum;
}

void Packet::StampChecksum()
{
    // An old checksum left here would enter the new sum. Any later change to the packet needs
    // another stamp.
    header.checksum = 0;
    header.checksum = Vorn::NetworkingComponent::ComputeChecksum(Bytes(), kWireSize);
}

void Packet::WriteDump(LogsManager& logs, std::uint64_t receivedChecksum) const
{
    logs.Write("========= [RECEIVE] ========== \n", true);
    logs.Write("Checksum: " + std::to_string(receivedChecksum) + "\n", true);
    logs.Write("From clientID: " + std::to_string(header.clientID) + "\n", true);
    logs.Write("MessageNumber: " + std::to_string(header.messageNumber) + "\n", true);
    logs.Write("MessageType: " + std::to_string(static_cast<unsigned>(header.messageType)) + "\n",
               true);
    // The one text a peer chooses: written so that it cannot end its line or
    // reach the terminal of whoever reads the log.
    logs.Write("Message: " + EscapedText(body.MessageText()) + "\n", true);
    logs.Write("PlayerUUID: " + std::to_string(body.playerUUID) + "\n", true);
    logs.Write("EntityID: " + std::to_string(body.entityID) + "\n", true);
    logs.Write("=================== \n", true);
}
