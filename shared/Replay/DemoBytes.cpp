/*
 * Writes and reads integers by shifting single bytes, so the result depends neither on the host's
 * byte order nor on alignment. PutU16 turns 0x1234 into 34 12. The Put functions grow the vector,
 * while SetU32 and the Get functions check no bounds: the caller makes sure that the bytes exist.
 */
#include "Replay/DemoBytes.h"

#include "Net/NetworkingComponent.h"

namespace DemoBytes
{
void PutU16(std::vector<unsigned char>& out, std::uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
}

void PutU64(std::vector<unsigned char>& out, std::uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
    {
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
}

void SetU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[at + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint16_t GetU16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetU32(const unsigned char* at)
{
    // Widened before the shift, since a top byte of 0x80 or more moved up 24 bits would not fit a
    // signed int.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::uint64_t GetU64(const unsigned char* at)
{
    return static_cast<std::uint64_t>(GetU32(at)) |
           (static_cast<std::uint64_t>(GetU32(at + 4)) << 32);
}

std::uint64_t Checksum(const unsigned char* data, std::size_t length)
{
    return Vorn::NetworkingComponent::ComputeChecksum(data, static_cast<int>(length));
}
} // namespace DemoBytes
