#pragma once

#include <cstddef>
#include <cstdint>

class SectionWriter;

// Writes a record into a fixed region: the header first, then each section
// added. A section that does not fit is refused and leaves the record as it
// was, so the caller can drop what matters least and go on.
class RecordWriter
{
public:
    // Nothing is written when the region cannot hold even the header.
    RecordWriter(unsigned char* region, std::size_t capacity);

    bool AddSection(std::uint8_t kind, const SectionWriter& payload);
    // Room left for one more section's payload.
    std::size_t PayloadRoom() const;
    // Bytes written so far, header included; 0 when the region was too small.
    std::size_t Size() const { return size; }

private:
    unsigned char* region;
    std::size_t capacity;
    std::size_t size = 0;
};
