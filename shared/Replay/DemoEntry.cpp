#include "Replay/DemoEntry.h"

#include "Net/Packet.h"
#include "Replay/DemoBytes.h"
#include "Replay/DemoFormat.h"

#include <cstring>

namespace
{
// Where the stored fields lie in the packet's wire layout, and so in its
// memory; an entry holds them in this order, little-endian as on the wire.
struct EntryField
{
    std::size_t offset;
    std::size_t size;
};
constexpr EntryField kEntryFields[] = {
    {16, 8},   // client id
    {24, 1},   // message type
    {28, 4},   // message number
    {32, 8},   // position x, y
    {1040, 8}, // player UUID
    {1048, 4}, // entity id
};
constexpr std::size_t kEntryTypeOffset = 8;
constexpr std::size_t kEntryMessageOffset = 40;
} // namespace

bool DemoEntry::Encode(std::uint32_t time, const Packet& packet, std::vector<unsigned char>& out)
{
    DemoEvent::Kind kind;
    if (!DemoEvent::KindOf(packet.GetHeader().messageType, kind))
    {
        return false;
    }
    const unsigned char* bytes = packet.Bytes();
    std::size_t messageLength = PacketBody::kMessageSize;
    while (messageLength > 0 && bytes[kEntryMessageOffset + messageLength - 1] == 0)
    {
        --messageLength;
    }
    out.push_back(static_cast<unsigned char>(DemoFormat::EntryKind::Packet));
    DemoBytes::PutU32(out, time);
    DemoBytes::PutU16(out,
                      static_cast<std::uint16_t>(DemoFormat::kPacketFixedSize + messageLength));
    for (const EntryField& field : kEntryFields)
    {
        out.insert(out.end(), bytes + field.offset, bytes + field.offset + field.size);
    }
    out.insert(out.end(), bytes + kEntryMessageOffset, bytes + kEntryMessageOffset + messageLength);
    return true;
}

DemoEntry::Result DemoEntry::Decode(const unsigned char* data, std::size_t length, DemoEvent& out,
                                    std::size_t& used)
{
    if (length < DemoFormat::kEntryHeaderSize)
    {
        return Result::Damaged;
    }
    const std::size_t bodyLength = DemoBytes::GetU16(data + 5);
    if (length - DemoFormat::kEntryHeaderSize < bodyLength)
    {
        return Result::Damaged;
    }
    used = DemoFormat::kEntryHeaderSize + bodyLength;
    if (data[0] != static_cast<unsigned char>(DemoFormat::EntryKind::Packet))
    {
        return Result::Skipped;
    }
    const unsigned char* body = data + DemoFormat::kEntryHeaderSize;
    if (bodyLength < DemoFormat::kPacketFixedSize ||
        bodyLength > DemoFormat::kPacketFixedSize + PacketBody::kMessageSize)
    {
        return Result::Damaged;
    }
    DemoEvent::Kind kind;
    if (!DemoEvent::KindOf(static_cast<MessageType>(body[kEntryTypeOffset]), kind))
    {
        return Result::Damaged;
    }
    // Built byte by byte, so the padding is zero and the record is exactly
    // the one a sender of these fields would have put on the wire.
    unsigned char* bytes = out.packet.Bytes();
    std::memset(bytes, 0, Packet::kWireSize);
    bytes[0] = 1;
    const unsigned char* from = body;
    for (const EntryField& field : kEntryFields)
    {
        std::memcpy(bytes + field.offset, from, field.size);
        from += field.size;
    }
    std::memcpy(bytes + kEntryMessageOffset, from, bodyLength - DemoFormat::kPacketFixedSize);
    out.packet.StampChecksum();
    out.kind = kind;
    out.time = DemoBytes::GetU32(data + 1);
    return Result::Event;
}
