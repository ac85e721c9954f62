/*
 * Carries the arena's two sizes through a packet's record as one section. WriteTo puts width, then
 * height, into the extension region, and ReadFrom finds that section and reads them back in the
 * same order. Both get the region's start and capacity from ReportExtension::Region.
 */
#include "Net/ArenaSize.h"

#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Record/RecordEdit.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"

namespace
{
constexpr std::uint8_t kArenaKind = static_cast<std::uint8_t>(SectionKind::Arena);
// Two 32-bit sizes of 4 bytes each.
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
    RecordReader::Section section;
    const RecordReader::Result found =
        RecordReader::FindOne(region, capacity, kArenaKind, kArenaPayloadSize, section);
    if (found != RecordReader::Result::Read)
    {
        return found;
    }
    // Filled first and copied to out only after the bounds check, so a rejected section leaves the
    // caller's value alone.
    ArenaSize read;
    SectionReader reader(section.payload, section.length);
    reader.ReadU32(read.width);
    reader.ReadU32(read.height);
    if (!InBounds(read.width, read.height))
    {
        return RecordReader::Result::Absent;
    }
    out = read;
    return RecordReader::Result::Read;
}
