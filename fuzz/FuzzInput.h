#pragma once

#include <cstddef>
#include <cstdint>

// Reads a fuzzer's bytes front to back. Past the end every read gives zeros,
// so any input decodes to something and the decoders need no length checks.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool IsEmpty() const { return offset >= size; }
    std::uint8_t Byte();
    std::uint16_t Uint16();
    std::uint32_t Uint32();
    // Copies count bytes, zeros once the input runs out.
    void Bytes(std::uint8_t* target, std::size_t count);

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};
