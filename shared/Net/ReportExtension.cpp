/*
 * Packs the optional parts of a position report into the unused end of a packet's message field
 * and reads them back. WriteTo tries to add a section for each has* flag that is set; ReadFrom
 * finds the same region, and ReadRegion splits it into sections and runs the known kinds through
 * their decoders in kDecoders. The decoders fill a local object that reaches the caller only when
 * the whole record has passed. Writer and decoder must agree on field order, and the packet's text
 * must be in place before WriteTo, since the region starts after its NUL.
 */
#include "Net/ReportExtension.h"

#include "Net/Packet.h"
#include "Record/RecordWriter.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
bool DecodeMotion(SectionReader& reader, ReportExtension& out)
{
    if (!reader.ReadU32(out.sendTime) || !reader.ReadVector(out.velocity))
    {
        return false;
    }
    out.hasMotion = true;
    return true;
}

bool DecodeShots(SectionReader& reader, ReportExtension& out)
{
    std::uint8_t count = 0;
    if (!reader.ReadU8(count) || count > ReportExtension::kMaxShots)
    {
        return false;
    }
    std::set<std::uint32_t> ids;
    for (std::uint8_t index = 0; index < count; ++index)
    {
        ShotReport shot;
        if (!reader.ReadU32(shot.id) || !reader.ReadVector(shot.spawn) ||
            !reader.ReadVector(shot.direction) || !reader.ReadU32(shot.fireTime))
        {
            return false;
        }
        const float length = std::hypot(shot.direction.x, shot.direction.y);
        // The set refuses a repeated id, so a report that decodes lists each shot once.
        if (length > ReportExtension::kMaxDirectionLength || !ids.insert(shot.id).second)
        {
            return false;
        }
        out.shots.push_back(shot);
    }
    out.hasShots = true;
    return true;
}

bool DecodeHits(SectionReader& reader, ReportExtension& out)
{
    std::uint8_t count = 0;
    if (!reader.ReadU32(out.respawns) || !reader.ReadU16(out.hitTableSize) ||
        !reader.ReadU16(out.hitSliceStart) || !reader.ReadU8(count))
    {
        return false;
    }
    const std::size_t end = static_cast<std::size_t>(out.hitSliceStart) + count;
    // With a table of 40 rows, a slice from 32 may hold 8 rows (end 40) but not 9. An empty slice
    // must start at 0.
    if (out.hitTableSize > ReportExtension::kMaxHitTable || count > ReportExtension::kMaxHitSlice ||
        end > out.hitTableSize || (count == 0 && out.hitSliceStart != 0))
    {
        return false;
    }
    std::set<std::uint64_t> shooters;
    for (std::uint8_t index = 0; index < count; ++index)
    {
        HitCount row;
        // Shooter 0 is refused, as is a second row for the same shooter, whose count would be
        // ambiguous.
        if (!reader.ReadU64(row.shooter) || !reader.ReadU32(row.count) || row.shooter == 0 ||
            !shooters.insert(row.shooter).second)
        {
            return false;
        }
        out.hitSlice.push_back(row);
    }
    out.hasHits = true;
    return true;
}

// Values out of range make the section alone ignored: a peer's odd figures
// are no reason to lose its shots and hits.
bool DecodeLink(SectionReader& reader, ReportExtension& out)
{
    std::uint32_t counter = 0;
    std::uint16_t ping = 0;
    std::uint16_t loss = 0;
    if (!reader.ReadU32(counter) || !reader.ReadU16(ping) || !reader.ReadU16(loss))
    {
        return false;
    }
    // kUnknown is 65535, above both limits, so it needs its own test.
    const bool pingFits = ping <= ReportExtension::kMaxPing || ping == ReportExtension::kUnknown;
    const bool lossFits = loss <= ReportExtension::kMaxLoss || loss == ReportExtension::kUnknown;
    if (pingFits && lossFits)
    {
        out.hasLink = true;
        out.linkCounter = counter;
        out.ping = ping;
        out.loss = loss;
    }
    // Still true when the values were ignored: the fields were read in full, and false would make
    // the whole record malformed.
    return true;
}

struct SectionDecoder
{
    SectionKind kind;
    bool (*decode)(SectionReader& reader, ReportExtension& out);
};

// A decoder must read its payload to the last byte: a section longer or
// shorter than its fields is malformed.
const SectionDecoder kDecoders[] = {
    {SectionKind::Motion, &DecodeMotion},
    {SectionKind::Shots, &DecodeShots},
    {SectionKind::Hits, &DecodeHits},
    {SectionKind::Link, &DecodeLink},
};

const SectionDecoder* FindDecoder(std::uint8_t kind)
{
    for (const SectionDecoder& decoder : kDecoders)
    {
        if (static_cast<std::uint8_t>(decoder.kind) == kind)
        {
            return &decoder;
        }
    }
    return nullptr;
}

// Field order must match DecodeShots.
void PutShot(SectionWriter& writer, const ShotReport& shot)
{
    writer.PutU32(shot.id);
    writer.PutVector(shot.spawn);
    writer.PutVector(shot.direction);
    writer.PutU32(shot.fireTime);
}
} // namespace

unsigned char* ReportExtension::Region(Packet& packet, std::size_t& capacity)
{
    const unsigned char* region = Region(static_cast<const Packet&>(packet), capacity);
    return const_cast<unsigned char*>(region);
}

const unsigned char* ReportExtension::Region(const Packet& packet, std::size_t& capacity)
{
    const char* message = packet.GetBody().message;
    const std::size_t textLength = strnlen(message, PacketBody::kMessageSize);
    // A text of 999 bytes has its NUL in the last byte and one of 1000 has none; neither leaves
    // room.
    if (textLength + 1 >= PacketBody::kMessageSize)
    {
        capacity = 0;
        return nullptr;
    }
    // A text of 5 bytes gives a region from byte 6 with 994 bytes.
    capacity = PacketBody::kMessageSize - textLength - 1;
    return reinterpret_cast<const unsigned char*>(message + textLength + 1);
}

bool ReportExtension::WriteTo(Packet& packet) const
{
    std::size_t capacity = 0;
    unsigned char* region = Region(packet, capacity);
    RecordWriter record(region, capacity);
    if (record.Size() == 0)
    {
        return false;
    }
    // Space is taken in the order of these blocks, so shots, added last, get what the others leave
    // and are the ones shortened.
    if (hasMotion)
    {
        SectionWriter motion;
        motion.PutU32(sendTime);
        motion.PutVector(velocity);
        record.AddSection(static_cast<std::uint8_t>(SectionKind::Motion), motion);
    }
    if (hasLink)
    {
        SectionWriter link;
        link.PutU32(linkCounter);
        link.PutU16(ping);
        link.PutU16(loss);
        record.AddSection(static_cast<std::uint8_t>(SectionKind::Link), link);
    }
    if (hasHits)
    {
        SectionWriter hits;
        hits.PutU32(respawns);
        hits.PutU16(hitTableSize);
        hits.PutU16(hitSliceStart);
        // The decoder refuses more than kMaxHitSlice rows, so hitSlice must already be within
        // that; it is not cut here.
        hits.PutU8(static_cast<std::uint8_t>(hitSlice.size()));
        for (const HitCount& row : hitSlice)
        {
            hits.PutU64(row.shooter);
            hits.PutU32(row.count);
        }
        record.AddSection(static_cast<std::uint8_t>(SectionKind::Hits), hits);
    }
    if (hasShots)
    {
        // The newest shots matter most: the older ones were repeated longest.
        std::size_t first = shots.size() > kMaxShots ? shots.size() - kMaxShots : 0;
        // 20 shots start at first = 4, the newest 16; each refused attempt drops one more from the
        // old end. The last attempt, with first equal to the size, writes a count of 0. The retry
        // relies on a refused AddSection leaving the record as it was.
        for (; first <= shots.size(); ++first)
        {
            SectionWriter section;
            section.PutU8(static_cast<std::uint8_t>(shots.size() - first));
            for (std::size_t index = first; index < shots.size(); ++index)
            {
                PutShot(section, shots[index]);
            }
            if (record.AddSection(static_cast<std::uint8_t>(SectionKind::Shots), section))
            {
                break;
            }
        }
    }
    return true;
}

RecordReader::Result ReportExtension::ReadFrom(const Packet& packet, ReportExtension& out)
{
    std::size_t capacity = 0;
    const unsigned char* region = Region(packet, capacity);
    return ReadRegion(region, capacity, out);
}

RecordReader::Result ReportExtension::ReadRegion(const unsigned char* region, std::size_t capacity,
                                                 ReportExtension& out)
{
    std::vector<RecordReader::Section> sections;
    const RecordReader::Result frame = RecordReader::Read(region, capacity, sections);
    if (frame != RecordReader::Result::Read)
    {
        // Only Malformed resets out; another result, such as Absent, keeps what the caller had.
        if (frame == RecordReader::Result::Malformed)
        {
            out = ReportExtension();
        }
        return frame;
    }
    // Holds the sections decoded so far, so that a failure in a later one leaves no half-filled
    // report in out.
    ReportExtension decoded;
    // Only known kinds enter this set, since unknown ones are skipped before it is consulted;
    // those may repeat.
    std::set<std::uint8_t> seen;
    for (const RecordReader::Section& section : sections)
    {
        const SectionDecoder* decoder = FindDecoder(section.kind);
        if (decoder == nullptr)
        {
            continue;
        }
        SectionReader reader(section.payload, section.length);
        // A known kind twice would leave the reader to choose between them.
        if (!seen.insert(section.kind).second || !decoder->decode(reader, decoded) ||
            !reader.AtEnd())
        {
            out = ReportExtension();
            return RecordReader::Result::Malformed;
        }
    }
    out = decoded;
    return RecordReader::Result::Read;
}
