#pragma once

#include "Record/RecordReader.h"

#include <cstdint>

class Packet;

// The arena a server plays in: a rectangle from (0, 0) to (width, height) in
// world units, announced in every Welcome's record, in a section of its own.
// A client told of one walls its players in; a client that is not plays on
// an open plane.
struct ArenaSize
{
    // Smaller, a player could hardly move between the walls; larger, the
    // minimap would shrink every wall to nothing.
    static constexpr std::uint32_t kSmallest = 200;
    static constexpr std::uint32_t kLargest = 100000;

    // 0 by 0: no arena.
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool IsSet() const { return width != 0 && height != 0; }
    static bool InBounds(std::uint64_t width, std::uint64_t height);

    // Adds the arena section to the packet's record, keeping every other
    // section there, or starts a record for it. False when it does not fit.
    bool WriteTo(Packet& packet) const;
    // Read when the record holds an arena section of sizes in bounds. Absent
    // when there is none, or its sizes are out of bounds: that section alone
    // is ignored, so the rest of the record (the token) still counts.
    // Malformed when the section is not exactly two sizes, comes twice, or
    // the frame does not hold together. out is changed only on Read.
    static RecordReader::Result ReadFrom(const Packet& packet, ArenaSize& out);
};
