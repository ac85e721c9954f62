/*
 * Turns a stretch of fuzzer input into one received datagram in the caller's ReceiveState. Next
 * takes the source and a form byte, clears the buffer and lets NextRaw or NextBuilt fill it, then
 * lays the result over the record. The decoder keeps only its tables of sources and ids, so what
 * carries over between datagrams is the record in that state.
 */
#include "DatagramDecoder.h"

#include "Net/MessageType.h"
#include "Net/Packet.h"
#include "Net/ServerInfo.h"
#include "Net/SessionToken.h"
#include "Util/Vector2.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr int kLargestDatagram = 1400;

// A type byte that matches none of these cases still gets a packet, with "?" as its text.
const char* TextOf(std::uint8_t type)
{
    switch (static_cast<MessageType>(type))
    {
    case MessageType::Hello:
        return "hello";
    case MessageType::Welcome:
        return "welcome";
    case MessageType::Disconnect:
        return "disconnect";
    case MessageType::PlayerPosition:
        return "Player position update";
    case MessageType::ServerInfoRequest:
        return ServerInfo::kRequestText;
    default:
        return "?";
    }
}
} // namespace

DatagramDecoder::DatagramDecoder(std::vector<Platform::SocketAddress> sources,
                                 std::vector<std::uint64_t> ids)
    : sources(std::move(sources)), ids(std::move(ids))
{
}

Platform::SocketAddress DatagramDecoder::Loopback(std::uint8_t lastByte, std::uint16_t port)
{
    Platform::SocketAddress address{};
    address.family = Platform::kAddressFamilyIPv4;
    address.port = Platform::HostToNetwork16(port);
    // 127.0.0.lastByte in network order, whatever the host's.
    const std::uint8_t octets[4] = {127, 0, 0, lastByte};
    std::memcpy(&address.address, octets, sizeof(octets));
    return address;
}

const Platform::SocketAddress& DatagramDecoder::Source(std::uint8_t pick) const
{
    // The table must not be empty, or the modulo divides by zero. With four sources, a pick of 6
    // gives index 2.
    return sources[pick % sources.size()];
}

int DatagramDecoder::Next(FuzzInput& input, ReceiveState& state) const
{
    state.from = Source(input.Byte());
    const std::uint8_t form = input.Byte();
    // What a previous datagram left beyond this one's end is the receiver's
    // business; the buffer beyond it reads as zeros, as a fresh one would.
    std::memset(state.buffer, 0, sizeof(state.buffer));
    const int length =
        (form & 0x80) != 0 ? NextRaw(input, form, state) : NextBuilt(input, form, state);
    // Comes last: NextRaw still needs the record as the previous datagram left it.
    state.receivedPacket.CopyFrom(state.buffer, length);
    return length;
}

int DatagramDecoder::NextRaw(FuzzInput& input, std::uint8_t form, ReceiveState& state) const
{
    const int length = input.Uint16() % (kLargestDatagram + 1);
    input.Bytes(state.buffer, static_cast<std::size_t>(length));
    if ((form & 0x40) != 0 && length >= 16)
    {
        // The record the receiver will check: this datagram over what the
        // last one left.
        Packet record;
        // The old record goes in first, so that a short datagram is stamped together with the
        // remains it will be checked with.
        record.CopyFrom(state.receivedPacket.Bytes(), Packet::kWireSize);
        record.CopyFrom(state.buffer, length);
        record.StampChecksum();
        std::memcpy(state.buffer, record.Bytes(),
                    static_cast<std::size_t>(std::min(length, Packet::kWireSize)));
    }
    return length;
}

int DatagramDecoder::NextBuilt(FuzzInput& input, std::uint8_t form, ReceiveState& state) const
{
    const std::uint8_t type = input.Byte();
    const std::uint64_t sender = ids[input.Byte() % ids.size()];
    const std::uint64_t subject = ids[input.Byte() % ids.size()];
    const std::uint8_t smallEntity = input.Byte();
    // A byte of 5 is entity 5 and takes no more input; a byte of 200 makes the next 32 bits the
    // id.
    const std::uint32_t entityID = smallEntity < 8 ? smallEntity : input.Uint32();
    const std::uint32_t number = input.Uint16();
    // The byte is read as signed: 0xFF is -1 and gives -10, and the range is -1280 to 1270.
    const float x = static_cast<float>(static_cast<std::int8_t>(input.Byte())) * 10.0f;
    const float y = static_cast<float>(static_cast<std::int8_t>(input.Byte())) * 10.0f;

    Packet packet;
    if (static_cast<MessageType>(type) == MessageType::ServerInfoRequest)
    {
        // With its nonce section, so that the answer's way is reached.
        ServerInfo::MakeRequest(packet, entityID);
        packet.GetHeader().clientID = sender;
        packet.GetBody().entityID = entityID;
    }
    else
    {
        packet.Init(sender, static_cast<MessageType>(type), TextOf(type), entityID);
    }
    packet.GetHeader().messageNumber = number;
    packet.GetBody().playerUUID = subject;
    packet.GetBody().position = Vector2<float>(x, y);
    if ((form & 0x10) != 0)
    {
        const std::uint8_t pick = input.Byte();
        SessionToken token;
        // A pick of 0x0A gives token 2 with the flag set; low bits of zero give the wrong token.
        token.value = (pick & 0x07) != 0 ? pick & 0x07 : 0x5ec2e7;
        token.flags = (pick & 0x08) != 0 ? SessionToken::kFromLongLivedSocket : 0;
        token.WriteTo(packet);
    }
    if ((form & 0x40) == 0)
    {
        // Stamped after the last field and the token, since a later change would make the checksum
        // stale.
        packet.StampChecksum();
    }
    const int length =
        (form & 0x20) != 0 ? input.Uint16() % (kLargestDatagram + 1) : Packet::kWireSize;
    // A length of 1400 copies the 1056 bytes of the packet and leaves zeros after them; a length
    // of 100 cuts the packet short.
    std::memcpy(state.buffer, packet.Bytes(),
                static_cast<std::size_t>(std::min(length, Packet::kWireSize)));
    return length;
}
