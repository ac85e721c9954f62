#pragma once

#include <cstddef>
#include <cstdint>

// A match recording: a header, then chunks appended one after the other, each
// carrying its own length and checksum. Nothing is ever patched once written,
// so a file cut anywhere reads up to its last whole chunk. docs/RECORDING.md
// has every byte.
namespace DemoFormat
{
// "ZDEMO", then CR LF and ^Z: a copy that mangled line ends or stopped at an
// end-of-file character no longer reads as a recording.
constexpr unsigned char kMagic[8] = {0x5A, 0x44, 0x45, 0x4D, 0x4F, 0x0D, 0x0A, 0x1A};
constexpr std::uint16_t kVersion = 1;
// Magic, version, header length, start time, port, arena width and height.
constexpr std::size_t kHeaderFixedSize = 30;
constexpr std::size_t kChecksumSize = 8;
// Fixed part, two length bytes and the checksum: a header with empty texts.
constexpr std::size_t kHeaderSmallest = kHeaderFixedSize + 2 + kChecksumSize;
// Texts longer than a length byte can say are cut.
constexpr std::size_t kLongestText = 255;

// "ZCHK" at the start of every chunk.
constexpr unsigned char kChunkMarker[4] = {0x5A, 0x43, 0x48, 0x4B};
// Marker, kind, three reserved bytes, entry count, time, payload length.
constexpr std::size_t kChunkHeaderSize = 20;
// A chunk holds at most a second of a full server; a length beyond this is
// damage, not data, and is never allocated.
constexpr std::uint32_t kLargestPayload = 16u * 1024u * 1024u;

enum class ChunkKind : std::uint8_t
{
    // What happened, in the order it happened.
    Events = 1,
    // What a viewer needs to draw from the chunk's time on.
    Keyframe = 2,
};

// Entry kind, time, body length.
constexpr std::size_t kEntryHeaderSize = 7;
enum class EntryKind : std::uint8_t
{
    Packet = 1,
};
// Client id, type, message number, position, player UUID, entity id; the
// message's bytes follow, up to its last byte that is not zero.
constexpr std::size_t kPacketFixedSize = 33;
} // namespace DemoFormat
