#include "Record/RecordReader.h"

#include "Record/RecordFormat.h"

#include <cstring>

namespace
{
std::size_t GetU16(const unsigned char* at)
{
    return static_cast<std::size_t>(at[0]) | (static_cast<std::size_t>(at[1]) << 8);
}
} // namespace

RecordReader::Result RecordReader::Read(const unsigned char* region, std::size_t capacity,
                                        std::vector<Section>& sections)
{
    sections.clear();
    if (region == nullptr || capacity < RecordFormat::kHeaderSize ||
        std::memcmp(region, RecordFormat::kMagic, sizeof(RecordFormat::kMagic)) != 0 ||
        region[4] != RecordFormat::kVersion)
    {
        return Result::Absent;
    }
    const std::size_t bodyLength = GetU16(region + 5);
    if (bodyLength > capacity - RecordFormat::kHeaderSize)
    {
        return Result::Malformed;
    }
    const unsigned char* at = region + RecordFormat::kHeaderSize;
    std::size_t left = bodyLength;
    while (left > 0)
    {
        if (left < RecordFormat::kSectionHeaderSize)
        {
            sections.clear();
            return Result::Malformed;
        }
        Section section;
        section.kind = at[0];
        section.length = GetU16(at + 1);
        left -= RecordFormat::kSectionHeaderSize;
        if (section.length > left)
        {
            sections.clear();
            return Result::Malformed;
        }
        section.payload = at + RecordFormat::kSectionHeaderSize;
        sections.push_back(section);
        at += RecordFormat::kSectionHeaderSize + section.length;
        left -= section.length;
    }
    return Result::Read;
}
