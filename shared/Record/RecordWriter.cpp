/*
 * Lays a record into memory the caller owns and keeps it readable after each step: the length in
 * the header starts at zero and is rewritten once a section's bytes are in place. A size of zero
 * marks a region that could not take the header, and then no section is accepted.
 */
#include "Record/RecordWriter.h"

#include "Record/RecordFormat.h"
#include "Record/SectionWriter.h"

#include <cstring>

namespace
{
void PutU16(unsigned char* at, std::size_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
} // namespace

RecordWriter::RecordWriter(unsigned char* region, std::size_t capacity)
    : region(region), capacity(region != nullptr ? capacity : 0)
{
    if (this->capacity < RecordFormat::kHeaderSize)
    {
        return;
    }
    std::memcpy(region, RecordFormat::kMagic, sizeof(RecordFormat::kMagic));
    region[4] = RecordFormat::kVersion;
    PutU16(region + 5, 0);
    size = RecordFormat::kHeaderSize;
}

std::size_t RecordWriter::PayloadRoom() const
{
    // used may pass capacity, so it is compared before subtracting: with capacity 9 and size 7 it
    // is 10, and the room is 0.
    const std::size_t used = size + RecordFormat::kSectionHeaderSize;
    return size == 0 || used > capacity ? 0 : capacity - used;
}

bool RecordWriter::AddSection(std::uint8_t kind, const SectionWriter& payload)
{
    const std::size_t length = payload.Bytes().size();
    if (size == 0 || length > 0xFFFF || length > PayloadRoom())
    {
        return false;
    }
    region[size] = kind;
    PutU16(region + size + 1, length);
    if (length > 0)
    {
        std::memcpy(region + size + RecordFormat::kSectionHeaderSize, payload.Bytes().data(),
                    length);
    }
    size += RecordFormat::kSectionHeaderSize + length;
    // Counts the section headers but not the record's own: one section of 4 bytes makes size 14
    // and this length 7.
    PutU16(region + 5, size - RecordFormat::kHeaderSize);
    return true;
}
