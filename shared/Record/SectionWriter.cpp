/*
 * Turns values into bytes appended lowest first, floats going out as their 32-bit pattern.
 */
#include "Record/SectionWriter.h"

#include <cstring>

void SectionWriter::PutLittleEndian(std::uint64_t value, int size)
{
    for (int index = 0; index < size; ++index)
    {
        // 0x1234 with size 2 appends 0x34, then 0x12.
        bytes.push_back(static_cast<unsigned char>(value >> (8 * index)));
    }
}

void SectionWriter::PutFloat(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(bits);
}

void SectionWriter::PutVector(const Vector2<float>& value)
{
    PutFloat(value.x);
    PutFloat(value.y);
}
