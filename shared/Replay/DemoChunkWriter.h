#pragma once

#include "Replay/DemoFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Packet;

// Gathers the entries of one chunk, then gives the chunk's bytes whole: its
// header, the entries and the checksum over both, ready for a single write.
class DemoChunkWriter
{
public:
    // False, and nothing added, for a packet a recording does not hold.
    bool Add(std::uint32_t time, const Packet& packet);
    // An entry already encoded by DemoEntry::Encode.
    void AddEncoded(const std::vector<unsigned char>& entry);

    bool Empty() const { return count == 0; }
    std::uint32_t Count() const { return count; }
    // The entries' bytes so far; the chunk adds its header and checksum.
    std::size_t PayloadSize() const { return payload.size(); }
    // Time of the first entry added; 0 while empty.
    std::uint32_t FirstTime() const { return firstTime; }

    // Appends the chunk to out and starts an empty one. time is the chunk's
    // own: its first entry's for events, the moment it stands for for a
    // keyframe.
    void Finish(DemoFormat::ChunkKind kind, std::uint32_t time, std::vector<unsigned char>& out);

private:
    std::vector<unsigned char> payload;
    std::uint32_t count = 0;
    std::uint32_t firstTime = 0;
};
