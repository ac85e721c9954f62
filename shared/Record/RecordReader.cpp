/*
 * Parses the frame of a record in one forward pass and reports whether it holds together. Read and
 * FindOne both run WalkSections and differ in the visitor they pass: one collects the sections,
 * the other counts the matches for one kind. Payload pointers handed back lead into the caller's
 * region, so that memory must outlive them.
 */
#include "Record/RecordReader.h"

#include "Record/RecordFormat.h"

#include <cstring>

namespace
{
std::size_t GetU16(const unsigned char* at)
{
    // Low byte first: 0x2C, 0x01 gives 44 + 256 = 300.
    return static_cast<std::size_t>(at[0]) | (static_cast<std::size_t>(at[1]) << 8);
}

// Checks the frame and hands each section to visit, in order. A frame that
// breaks part way has had its earlier sections visited: the caller forgets
// them on Malformed. The server reads every datagram's token through here,
// so finding one section keeps no list.
template <typename Visit>
RecordReader::Result WalkSections(const unsigned char* region, std::size_t capacity, Visit visit)
{
    // The capacity test must come before memcmp and region[4], which read the first five bytes.
    if (region == nullptr || capacity < RecordFormat::kHeaderSize ||
        std::memcmp(region, RecordFormat::kMagic, sizeof(RecordFormat::kMagic)) != 0 ||
        region[4] != RecordFormat::kVersion)
    {
        return RecordReader::Result::Absent;
    }
    const std::size_t bodyLength = GetU16(region + 5);
    // Cannot wrap, as capacity is at least 7 here. A region of 20 bytes allows a body of up to 13;
    // bytes after the body are ignored.
    if (bodyLength > capacity - RecordFormat::kHeaderSize)
    {
        return RecordReader::Result::Malformed;
    }
    const unsigned char* at = region + RecordFormat::kHeaderSize;
    std::size_t left = bodyLength;
    while (left > 0)
    {
        if (left < RecordFormat::kSectionHeaderSize)
        {
            return RecordReader::Result::Malformed;
        }
        RecordReader::Section section;
        section.kind = at[0];
        section.length = GetU16(at + 1);
        left -= RecordFormat::kSectionHeaderSize;
        // left no longer counts this section's header: a body of 5 bytes leaves room for a payload
        // of 2 at most. This check also keeps the subtraction below from wrapping.
        if (section.length > left)
        {
            return RecordReader::Result::Malformed;
        }
        section.payload = at + RecordFormat::kSectionHeaderSize;
        visit(section);
        at += RecordFormat::kSectionHeaderSize + section.length;
        left -= section.length;
    }
    return RecordReader::Result::Read;
}
} // namespace

RecordReader::Result RecordReader::Read(const unsigned char* region, std::size_t capacity,
                                        std::vector<Section>& sections)
{
    sections.clear();
    const Result result = WalkSections(
        region, capacity, [&sections](const Section& section) { sections.push_back(section); });
    if (result != Result::Read)
    {
        sections.clear();
    }
    return result;
}

RecordReader::Result RecordReader::FindOne(const unsigned char* region, std::size_t capacity,
                                           std::uint8_t kind, std::size_t shortest,
                                           std::size_t longest, Section& section)
{
    Section found;
    int count = 0;
    bool lengthFits = true;
    const auto look = [&](const Section& each)
    {
        if (each.kind == kind)
        {
            ++count;
            lengthFits = lengthFits && each.length >= shortest && each.length <= longest;
            found = each;
        }
    };
    // What look gathered counts only once the whole frame has held: a match followed by a broken
    // section is still Malformed.
    const Result frame = WalkSections(region, capacity, look);
    if (frame != Result::Read)
    {
        return frame;
    }
    if (count == 0)
    {
        return Result::Absent;
    }
    if (count > 1 || !lengthFits)
    {
        return Result::Malformed;
    }
    section = found;
    return Result::Read;
}
