/*
 * Decodes values from bytes it does not own, moving one offset forward as reads succeed. The
 * integer reads share the bounds check in ReadLittleEndian; ReadCoordinate builds on ReadU32, and
 * ReadVector on ReadCoordinate. An output argument is written only when its read succeeds.
 */
#include "Record/SectionReader.h"

#include "Record/RecordFormat.h"

#include <cmath>
#include <cstring>

SectionReader::SectionReader(const unsigned char* data, std::size_t length)
    : data(data), length(data != nullptr ? length : 0)
{
}

bool SectionReader::ReadLittleEndian(std::size_t size, std::uint64_t& value)
{
    if (Remaining() < size)
    {
        return false;
    }
    value = 0;
    // Goes from the last byte to the first, so the last ends up highest: 0x34, 0x12 gives 0x12,
    // then 0x1234.
    for (std::size_t index = size; index > 0; --index)
    {
        value = (value << 8) | data[offset + index - 1];
    }
    offset += size;
    return true;
}

bool SectionReader::ReadU8(std::uint8_t& value)
{
    std::uint64_t wide = 0;
    if (!ReadLittleEndian(1, wide))
    {
        return false;
    }
    value = static_cast<std::uint8_t>(wide);
    return true;
}

bool SectionReader::ReadU16(std::uint16_t& value)
{
    std::uint64_t wide = 0;
    if (!ReadLittleEndian(2, wide))
    {
        return false;
    }
    value = static_cast<std::uint16_t>(wide);
    return true;
}

bool SectionReader::ReadU32(std::uint32_t& value)
{
    std::uint64_t wide = 0;
    if (!ReadLittleEndian(4, wide))
    {
        return false;
    }
    value = static_cast<std::uint32_t>(wide);
    return true;
}

bool SectionReader::ReadU64(std::uint64_t& value)
{
    return ReadLittleEndian(8, value);
}

bool SectionReader::ReadCoordinate(float& value)
{
    const std::size_t start = offset;
    std::uint32_t bits = 0;
    if (!ReadU32(bits))
    {
        return false;
    }
    float decoded = 0.0f;
    std::memcpy(&decoded, &bits, sizeof(decoded));
    // NaN compares false with the limit, so it needs the isfinite test. ReadU32 has already moved
    // the cursor, hence the step back.
    if (!std::isfinite(decoded) || std::fabs(decoded) > RecordFormat::kCoordinateLimit)
    {
        offset = start;
        return false;
    }
    value = decoded;
    return true;
}

bool SectionReader::ReadVector(Vector2<float>& value)
{
    // When y fails, x has already been consumed; going back to start undoes both.
    const std::size_t start = offset;
    Vector2<float> decoded;
    if (!ReadCoordinate(decoded.x) || !ReadCoordinate(decoded.y))
    {
        offset = start;
        return false;
    }
    value = decoded;
    return true;
}
