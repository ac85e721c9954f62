/*
 * Decodes integers, low byte first, from single bytes that all pass through Byte, where the end is
 * checked and the offset moves.
 */
#include "FuzzInput.h"

std::uint8_t FuzzInput::Byte()
{
    if (offset >= size)
    {
        return 0;
    }
    return data[offset++];
}

std::uint16_t FuzzInput::Uint16()
{
    // Read in its own statement because | leaves the order of its operands open: bytes 0x34, 0x12
    // must give 0x1234.
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::uint32_t FuzzInput::Uint32()
{
    const std::uint32_t low = Uint16();
    return low | (static_cast<std::uint32_t>(Uint16()) << 16);
}

void FuzzInput::Bytes(std::uint8_t* target, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        target[i] = Byte();
    }
}
