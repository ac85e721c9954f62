#pragma once

#include "FuzzInput.h"
#include "Net/NetworkingComponent.h"
#include "Platform/PlatformSocket.h"

#include <cstdint>
#include <vector>

// Turns fuzzer bytes into received datagrams, as a receive loop would hold
// them. Most are built as packets from a few ids and addresses, so that the
// fuzzer reaches the handling behind the checksum and the sender checks; the
// rest are raw bytes of any length up to the receive buffer.
//
// One datagram: a form byte, then
// - raw (form bit 7): a 16-bit length (modulo 1401) and that many bytes; form
//   bit 6 puts the right checksum into what the receiver will check;
// - built: type, sender id index, subject id index, entity id (a byte: below
//   8 the value itself, otherwise a 32-bit value follows), a 16-bit message
//   number and two signed bytes of position (a server info request, type 6,
//   carries its nonce section, the entity id as nonce); form bit 4 adds a
//   session token section (a byte: bits 0-2 pick the token, 1 to 7 or a
//   wrong one, bit 3 flags the long-lived socket); form bit 6 leaves the
//   checksum wrong, form bit 5 reads a 16-bit length (modulo 1401) instead
//   of 1056.
// Either starts with a byte that picks the source address.
class DatagramDecoder
{
public:
    using ReceiveState = Vorn::NetworkingComponent::ReceiveState;

    DatagramDecoder(std::vector<Platform::SocketAddress> sources, std::vector<std::uint64_t> ids);

    // Fills state's buffer and sender as a receive would, and its record as
    // the receiver will copy it; the length received.
    int Next(FuzzInput& input, ReceiveState& state) const;
    // The source a byte picks.
    const Platform::SocketAddress& Source(std::uint8_t pick) const;

    static Platform::SocketAddress Loopback(std::uint8_t lastByte, std::uint16_t port);

private:
    int NextRaw(FuzzInput& input, std::uint8_t form, ReceiveState& state) const;
    int NextBuilt(FuzzInput& input, std::uint8_t form, ReceiveState& state) const;

    std::vector<Platform::SocketAddress> sources;
    std::vector<std::uint64_t> ids;
};
