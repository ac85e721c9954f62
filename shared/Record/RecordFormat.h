#pragma once

#include <cstddef>
#include <cstdint>

// The extension record that rides in a packet's message field after the
// text's first NUL. Bytes there mean nothing to a peer that reads the text
// only, and every relay carries them unchanged, so the record adds to the
// game without changing the wire format. docs/PROTOCOL.md has the layout.
namespace RecordFormat
{
// "ZEXT": four bytes that text after a NUL is unlikely to start with.
constexpr unsigned char kMagic[4] = {0x5A, 0x45, 0x58, 0x54};
constexpr std::uint8_t kVersion = 1;
// Magic, version and the sections' total length (16 bits).
constexpr std::size_t kHeaderSize = 7;
// Kind (8 bits) and length (16 bits) before each section's payload.
constexpr std::size_t kSectionHeaderSize = 3;

// Every coordinate, direction and velocity a record carries lies within
// this many world units of zero; anything else marks the record malformed.
constexpr float kCoordinateLimit = 1000000.0f;
} // namespace RecordFormat
