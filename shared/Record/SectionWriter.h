/*
 * Gathers values of fixed width into one growing buffer, where the order of the Put calls is the
 * layout its reader has to follow.
 */
#pragma once

#include "Util/Vector2.h"

#include <cstdint>
#include <vector>

// Builds one section's payload, little-endian, for RecordWriter.
class SectionWriter
{
public:
    void PutU8(std::uint8_t value) { PutLittleEndian(value, 1); }
    void PutU16(std::uint16_t value) { PutLittleEndian(value, 2); }
    void PutU32(std::uint32_t value) { PutLittleEndian(value, 4); }
    void PutU64(std::uint64_t value) { PutLittleEndian(value, 8); }
    void PutFloat(float value);
    void PutVector(const Vector2<float>& value);

    // The live buffer, not a copy: a later Put changes it and may move its data.
    const std::vector<unsigned char>& Bytes() const { return bytes; }

private:
    void PutLittleEndian(std::uint64_t value, int size);

    std::vector<unsigned char> bytes;
};
