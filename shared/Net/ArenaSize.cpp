#include "Net/ArenaSize.h"

#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Record/RecordEdit.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"

#include <vector>

namespace
{
constexpr std::uint8_t kArenaKind = static_cast<std::uint8_t>(SectionKind::Arena);
constexpr std::size_t kArenaPayloadSize = 8;
} // namespace

bool ArenaSize::InBounds(std::uint64_t width, std::uint64_t height)
{
    return width >= kSmallest && width <= kLargest && height >= kSmallest && height <= kLargest;
}

bool ArenaSize::WriteTo(Packet& packet) const
{
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    SectionWriter arena;
    arena.PutU32(width);
    arena.PutU32(height);
    return RecordEdit::Put(region, capacity, kArenaKind, arena);
}

RecordReader::Result ArenaSize::ReadFrom(const Packet& packet, ArenaSize& out)
{
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(packet, capacity);
    std::vector<RecordReader::Section> sections;
    const RecordReader::Result frame = RecordReader::Read(region, capacity, sections);
    if (frame != RecordReader::Result::Read)
    {
        return frame;
    }
    bool seen = false;
    ArenaSize read;
    for (const RecordReader::Section& section : sections)
    {
        if (section.kind != kArenaKind)
        {
            continue;
        }
        if (seen || section.length != kArenaPayloadSize)
        {
            return RecordReader::Result::Malformed;
        }
        seen = true;
        SectionReader reader(section.payload, section.length);
        reader.ReadU32(read.width);
        reader.ReadU32(read.height);
    }
    if (!seen || !InBounds(read.width, read.height))
    {
        return RecordReader::Result::Absent;
    }
    out = read;
    return RecordReader::Result::Read;
}
