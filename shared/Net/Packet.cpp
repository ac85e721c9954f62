/*
 * Fills, checks and logs the fixed 1056-byte record that goes over the network exactly as it lies
 * in memory. A sender calls Init, sets further fields through the accessors and stamps the
 * checksum last, since a later change would invalidate it. A receiver copies a datagram in with
 * CopyFrom, calls VerifyChecksum and can pass the checksum handed back to WriteDump. The checksum
 * covers the whole record, padding and isInitialized included, and is computed with its own field
 * at zero on both sides.
 */
#include "Net/Packet.h"

#include "Logs/LogsManager.h"
#include "Net/CopyChecksums.h"
#include "Net/NetworkingComponent.h"
#include "Util/EscapedText.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

static_assert(std::is_standard_layout<Packet>::value, "the record is its own wire layout");
static_assert(std::is_trivially_copyable<Packet>::value, "received bytes are copied in");
static_assert(sizeof(Packet) == Packet::kWireSize, "a packet is 1056 bytes on the wire");
static_assert(sizeof(PacketHeader) == 24, "the header is bytes 8 to 31");
static_assert(sizeof(PacketBody) == 1024, "the body is bytes 32 to 1055");
static_assert(offsetof(PacketHeader, checksum) == 0, "checksum at 8");
static_assert(offsetof(PacketHeader, clientID) == 8, "clientID at 16");
static_assert(offsetof(PacketHeader, messageType) == 16, "messageType at 24");
static_assert(offsetof(PacketHeader, messageNumber) == 20, "messageNumber at 28");
static_assert(offsetof(PacketBody, position) == 0, "position at 32");
static_assert(offsetof(PacketBody, message) == 8, "message at 40");
static_assert(offsetof(PacketBody, playerUUID) == 1008, "playerUUID at 1040");
static_assert(offsetof(PacketBody, entityID) == 1016, "entityID at 1048");
// One byte at 24 leaves three padding bytes, 25 to 27, before messageNumber at 28.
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

// Leaves position, playerUUID, messageNumber and checksum at zero for the caller to set
// afterwards. A packet in use must go through Uninit first.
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
        // At most 999 characters go into the zeroed field, so its last byte stays NUL: a text of
        // 1200 characters is cut to 999.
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

void Packet::CopyFrom(const void* data, int length)
{
    if (data == nullptr || length <= 0)
    {
        return;
    }
    // A 40-byte datagram fills isInitialized, header and position only; one longer than the record
    // is cut to 1056 bytes.
    const std::size_t count = static_cast<std::size_t>(length < kWireSize ? length : kWireSize);
    std::memcpy(Bytes(), data, count);
}

// Meant to run once per received packet: the field is left at zero, so a second call would hand
// back 0 instead of the received value.
bool Packet::VerifyChecksum(std::uint64_t& receivedChecksum)
{
    receivedChecksum = header.checksum;
    header.checksum = 0;
    return Vorn::NetworkingComponent::ComputeChecksum(Bytes(), kWireSize) == receivedChecksum;
}

void Packet::StampChecksum()
{
    header.checksum = 0;
    header.checksum = Vorn::NetworkingComponent::ComputeChecksum(Bytes(), kWireSize);
}

void Packet::StampChecksums(Packet* packets, int count)
{
    constexpr int kLanes = Vorn::NetworkingComponent::kChecksumLanes;
    int index = 0;
    // Full groups of kLanes are hashed together and the remainder one by one: with four lanes, 10
    // packets would make two groups and two single stamps.
    for (; index + kLanes <= count; index += kLanes)
    {
        const void* records[kLanes];
        for (int lane = 0; lane < kLanes; ++lane)
        {
            packets[index + lane].header.checksum = 0;
            records[lane] = packets[index + lane].Bytes();
        }
        std::uint64_t checksums[kLanes];
        Vorn::NetworkingComponent::ComputeChecksums(records, kWireSize, checksums);
        for (int lane = 0; lane < kLanes; ++lane)
        {
            packets[index + lane].header.checksum = checksums[lane];
        }
    }
    for (; index < count; ++index)
    {
        packets[index].StampChecksum();
    }
}

void Packet::StampCopyChecksums(Packet* copies, int count)
{
    constexpr int kAtOnce = 64;
    const unsigned char* records[kAtOnce];
    std::uint64_t checksums[kAtOnce];
    for (int first = 0; first < count; first += kAtOnce)
    {
        // 150 copies run as batches of 64, 64 and 22, which bounds the two stack arrays.
        const int batch = count - first < kAtOnce ? count - first : kAtOnce;
        for (int index = 0; index < batch; ++index)
        {
            Packet& copy = copies[first + index];
            // An old checksum would make the copies differ outside messageNumber, which the shared
            // hashing rules out.
            copy.header.checksum = 0;
            records[index] = static_cast<const unsigned char*>(copy.Bytes());
        }
        // Comes to 28, header at 8 plus messageNumber at 20, so the bytes that vary between copies
        // are 28 to 31.
        const int numberAt = static_cast<int>(
            reinterpret_cast<const unsigned char*>(&copies[first].header.messageNumber) -
            records[0]);
        CopyChecksums::Compute(records, batch, kWireSize, numberAt,
                               numberAt + static_cast<int>(sizeof(header.messageNumber)),
                               checksums);
        for (int index = 0; index < batch; ++index)
        {
            copies[first + index].header.checksum = checksums[index];
        }
    }
}

// receivedChecksum is a parameter because VerifyChecksum has zeroed the header's own copy.
void Packet::WriteDump(LogsManager& logs, std::uint64_t receivedChecksum) const
{
    // The server writes this for every datagram: each line is built in the
    // same reused string, so that a dump allocates nothing once warm.
    thread_local std::string line;
    // The longest 64-bit number has 20 digits, so to_chars cannot run out of room in digits.
    const auto put = [&](const char* label, std::uint64_t number)
    {
        char digits[24];
        const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), number);
        line.assign(label);
        line.append(digits, static_cast<std::size_t>(result.ptr - digits));
        line += '\n';
        logs.Write(line, true);
    };
    line.assign("========= [RECEIVE] ========== \n");
    logs.Write(line, true);
    put("Checksum: ", receivedChecksum);
    put("From clientID: ", header.clientID);
    put("MessageNumber: ", header.messageNumber);
    put("MessageType: ", static_cast<unsigned>(header.messageType));
    // The one text a peer chooses: written so that it cannot end its line or
    // reach the terminal of whoever reads the log. Plain printable text, the
    // usual case, needs no escaping.
    const void* end = std::memchr(body.message, '\0', PacketBody::kMessageSize);
    // A received message may fill all 1000 bytes without a NUL, in which case the whole field is
    // the text.
    const std::size_t length =
        end == nullptr ? PacketBody::kMessageSize
                       : static_cast<std::size_t>(static_cast<const char*>(end) - body.message);
    // Both ends of the range are tested so that bytes from 0x80 up fail whether char is signed or
    // not. An empty message counts as plain.
    const bool plain =
        std::all_of(body.message, body.message + length,
                    [](char byte) { return byte >= 0x20 && byte < 0x7f && byte != '\\'; });
    line.assign("Message: ");
    if (plain)
    {
        line.append(body.message, length);
    }
    else
    {
        line += EscapedText(std::string(body.message, length));
    }
    line += '\n';
    logs.Write(line, true);
    put("PlayerUUID: ", body.playerUUID);
    put("EntityID: ", body.entityID);
    line.assign("=================== \n");
    logs.Write(line, true);
}
