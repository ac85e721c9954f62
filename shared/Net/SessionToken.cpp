/*
 * Draws the per-client secret and carries it as one section of a packet's extension record.
 * WriteTo and ReadFrom both reach the record through ReportExtension::Region, and ReadRegion does
 * the decoding for a caller that already holds the region. Writer and reader share one payload
 * order, so the two must change together.
 */
#include "Net/SessionToken.h"

#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Platform/PlatformRandom.h"
#include "Record/RecordEdit.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"

#include <cstring>
#include <vector>

namespace
{
constexpr std::uint8_t kKind = static_cast<std::uint8_t>(SectionKind::SessionToken);
// Eight bytes of value and one of flags. FindOne is given this length, so a field added in WriteTo
// must be counted here too.
constexpr std::size_t kPayloadSize = 9;
} // namespace

std::uint64_t SessionToken::Draw()
{
    std::uint64_t value = 0;
    // Drawn again on the one value that means "no token".
    for (int attempt = 0; attempt < 4 && value == 0; ++attempt)
    {
        if (!Platform::SecureRandomBytes(&value, sizeof(value)))
        {
            return 0;
        }
    }
    // Still 0 if four draws in a row gave 0, so a caller has one failure value to test for.
    return value;
}

bool SessionToken::WriteTo(Packet& packet) const
{
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    SectionWriter token;
    token.PutU64(value);
    token.PutU8(flags);
    return RecordEdit::Put(region, capacity, kKind, token);
}

RecordReader::Result SessionToken::ReadFrom(const Packet& packet, SessionToken& out)
{
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(packet, capacity);
    return ReadRegion(region, capacity, out);
}

RecordReader::Result SessionToken::ReadRegion(const unsigned char* region, std::size_t capacity,
                                              SessionToken& out)
{
    RecordReader::Section section;
    const RecordReader::Result found =
        RecordReader::FindOne(region, capacity, kKind, kPayloadSize, section);
    if (found != RecordReader::Result::Read)
    {
        return found;
    }
    SectionReader reader(section.payload, section.length);
    reader.ReadU64(out.value);
    reader.ReadU8(out.flags);
    return RecordReader::Result::Read;
}

void SessionToken::Erase(Packet& packet)
{
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    std::vector<RecordReader::Section> sections;
    if (RecordReader::Read(region, capacity, sections) != RecordReader::Result::Read)
    {
        return;
    }
    for (const RecordReader::Section& section : sections)
    {
        if (section.kind == kKind)
        {
            // The section's payload points into region as const bytes; its offset gives the
            // writable address without a cast.
            std::memset(region + (section.payload - region), 0, section.length);
        }
    }
}
