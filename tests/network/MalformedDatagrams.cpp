/*
 * Builds datagrams that are damaged, meaningless or sent in a client's name, starting from one
 * report of that client. Make works on a copy of the report, changes it as the kind demands and
 * returns the bytes to send. Where an edit in place should not be given away by the checksum,
 * Restamp runs after it and before the bytes are taken. Every random choice draws from the
 * caller's generator, so the result depends on its state and advances it.
 */
#include "MalformedDatagrams.h"

#include "UdpTestSocket.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The checksum field lies within the bytes summed, so it is zeroed first; otherwise the old value
// would leak into the new one. Any later change to the packet makes the stamp stale.
void Restamp(Packet& packet)
{
    packet.GetHeader().checksum = 0;
    packet.GetHeader().checksum = ReferenceChecksum(packet.Bytes(), Packet::kWireSize);
}

std::vector<unsigned char> BytesOf(const Packet& packet)
{
    return std::vector<unsigned char>(packet.Bytes(), packet.Bytes() + Packet::kWireSize);
}

// Both ends can be drawn, and lowest must not exceed highest. The calls below therefore need a
// wire size from 5 to 1999.
int Between(std::mt19937& random, int lowest, int highest)
{
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}
} // namespace

const char* MalformedDatagrams::Name(Kind kind)
{
    switch (kind)
    {
    case Kind::RandomBytes:
        return "random bytes";
    case Kind::WrongChecksum:
        return "wrong checksum";
    case Kind::Short:
        return "short";
    case Kind::Long:
        return "long";
    case Kind::UnknownType:
        return "unknown type";
    case Kind::ForgedHello:
        return "forged Hello";
    case Kind::ForgedReport:
        return "forged report";
    case Kind::ForgedDisconnect:
        return "forged Disconnect";
    }
    return "?";
}

// Short and UnknownType keep the client's ID too, yet do not count as forged.
bool MalformedDatagrams::IsForged(Kind kind)
{
    return kind == Kind::ForgedHello || kind == Kind::ForgedReport ||
           kind == Kind::ForgedDisconnect;
}

std::vector<unsigned char> MalformedDatagrams::Make(Kind kind, const Packet& report,
                                                    std::mt19937& random)
{
    const std::uint64_t id = report.GetHeader().clientID;
    const std::uint32_t number = report.GetHeader().messageNumber;
    Packet packet;
    packet.CopyFrom(report.Bytes(), Packet::kWireSize);
    switch (kind)
    {
    case Kind::RandomBytes:
    {
        std::vector<unsigned char> noise(static_cast<std::size_t>(Between(random, 1, 1400)));
        for (unsigned char& value : noise)
        {
            value = static_cast<unsigned char>(Between(random, 0, 255));
        }
        return noise;
    }
    case Kind::WrongChecksum:
    {
        std::vector<unsigned char> bytes = BytesOf(packet);
        // The mask is never 0, which would leave the byte as it was: 0x41 ^ 0x03 gives 0x42, but
        // 0x41 ^ 0 stays 0x41. There is no Restamp here, as the mismatch is the point.
        bytes[static_cast<std::size_t>(Between(random, 0, Packet::kWireSize - 1))] ^=
            static_cast<unsigned char>(Between(random, 1, 255));
        return bytes;
    }
    case Kind::Short:
    {
        // The server keeps the bytes a short datagram does not reach from
        // the datagram before; noise in the last padding bytes, covered by
        // the checksum and always cut off, keeps the mix from ever being
        // the valid packet again.
        for (int index = Packet::kWireSize - 4; index < Packet::kWireSize; ++index)
        {
            packet.Bytes()[index] = static_cast<unsigned char>(Between(random, 1, 255));
        }
        Restamp(packet);
        std::vector<unsigned char> bytes = BytesOf(packet);
        // With a wire size of 100 the noise fills bytes 96 to 99 and at most 95 bytes are kept. A
        // length of 0 gives an empty datagram.
        bytes.resize(static_cast<std::size_t>(Between(random, 0, Packet::kWireSize - 5)));
        return bytes;
    }
    case Kind::Long:
    {
        std::vector<unsigned char> bytes = BytesOf(packet);
        // The report stays whole at the front with its own checksum; only the length and the tail
        // differ.
        bytes.resize(static_cast<std::size_t>(Between(random, Packet::kWireSize + 1, 2000)));
        for (std::size_t index = Packet::kWireSize; index < bytes.size(); ++index)
        {
            bytes[index] = static_cast<unsigned char>(Between(random, 0, 255));
        }
        return bytes;
    }
    case Kind::UnknownType:
    {
        // Welcome (2) is only ever sent by the server; the others mean
        // nothing at all.
        const std::uint8_t types[] = {0, 2, 4, 6, 7, 100, 255};
        // sizeof equals the number of entries only because each is one byte; a wider type would
        // let the index run past the end.
        packet.GetHeader().messageType =
            static_cast<MessageType>(types[Between(random, 0, sizeof(types) - 1)]);
        Restamp(packet);
        return BytesOf(packet);
    }
    case Kind::ForgedHello:
        return BytesOf(MakeSentPacket(id, MessageType::Hello, "hello", number));
    case Kind::ForgedReport:
        // Far behind anything the client ever reports: relayed, it would
        // send the player back.
        packet.GetBody().position.x = -1000.0f - static_cast<float>(Between(random, 0, 1000));
        Restamp(packet);
        return BytesOf(packet);
    case Kind::ForgedDisconnect:
        return BytesOf(MakeSentPacket(id, MessageType::Disconnect, "disconnect", number, 0, id));
    }
    // Reached only by a value outside the cases above. Short may return an empty vector too, so
    // emptiness does not signal an error.
    return {};
}
