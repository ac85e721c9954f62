#pragma once

#include "Util/Vector2.h"

#include <cstddef>
#include <cstdint>

// A bounded little-endian cursor over a section's payload. Every read says
// whether the bytes were there (and, for coordinates, whether the value is
// finite and within RecordFormat::kCoordinateLimit); a failed read leaves the
// cursor where it was, so callers give up on the whole record.
class SectionReader
{
public:
    SectionReader(const unsigned char* data, std::size_t length);

    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadU64(std::uint64_t& value);
    bool ReadCoordinate(float& value);
    bool ReadVector(Vector2<float>& value);

    std::size_t Remaining() const { return length - offset; }
    bool AtEnd() const { return offset == length; }

private:
    bool ReadLittleEndian(std::size_t size, std::uint64_t& value);

    const unsigned char* data;
    std::size_t length;
    std::size_t offset = 0;
};
