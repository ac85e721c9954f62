#pragma once

#include "Replay/DemoEvent.h"
#include "Replay/DemoFormat.h"
#include "Replay/DemoHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Opens a recording, checks its header and walks its chunks once, checking
// each one's length, checksum and entries, up to the first that is torn or
// damaged: everything before it plays, nothing after it is trusted. The walk
// leaves an index of the chunks, so a player finds a keyframe without reading
// the file again.
class DemoReader
{
public:
    enum class Open
    {
        Ok,
        NotARecording,
        NewerVersion,
        // The file cannot be read, or its header is cut or damaged.
        Unreadable,
    };
    // How the chunks end.
    enum class End
    {
        Whole,
        // The file stops inside a chunk (the writer was stopped mid-write).
        Torn,
        // A chunk's marker, length, checksum or entries do not hold together.
        Damaged,
    };

    struct Chunk
    {
        DemoFormat::ChunkKind kind = DemoFormat::ChunkKind::Events;
        // Its own time (see DemoChunkWriter::Finish) and its last entry's.
        std::uint32_t time = 0;
        std::uint32_t lastTime = 0;
        std::uint32_t count = 0;
        // Where its entries lie in the file's bytes.
        std::size_t payloadOffset = 0;
        std::size_t payloadSize = 0;
    };

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The name is used in the messages only.
    Open OpenFile(const std::string& pathUtf8);
    Open OpenBytes(std::vector<unsigned char> bytes, const std::string& name = "the recording");

    // One line that says why the file did not open, or, once open, how its
    // chunks end when they do not end whole; empty otherwise.
    const std::string& Problem() const { return problem; }
    const DemoHeader& Header() const { return header; }
    End GetEnd() const { return end; }
    // Bytes of the file that read: the header and the whole chunks.
    std::size_t GoodSize() const { return goodSize; }

    // Every chunk that reads, in file order. Unknown chunk kinds (of a later
    // writer of this version) are not listed.
    const std::vector<Chunk>& Chunks() const { return chunks; }
    // The last event's time, the recording's length.
    std::uint32_t Length() const { return length; }
    // The chunk's entries, in order; empty for an index out of range.
    std::vector<DemoEvent> ReadChunk(std::size_t index) const;
    // Index in Chunks() of the latest keyframe whose time is at or before
    // time; kNone when there is none.
    std::size_t KeyframeAtOrBefore(std::uint32_t time) const;

private:
    Open Fail(Open result, std::string line);
    // False when the chunk at offset does not read whole.
    bool ReadChunkAt(std::size_t offset, Chunk& chunk, std::size_t& next);

    std::vector<unsigned char> bytes;
    std::string name;
    std::string problem;
    DemoHeader header;
    End end = End::Whole;
    std::size_t goodSize = 0;
    std::vector<Chunk> chunks;
    std::vector<std::size_t> keyframes;
    std::uint32_t length = 0;
};
