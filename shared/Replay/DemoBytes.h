#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Little-endian integers in and out of a recording's bytes, and its checksum.
namespace DemoBytes
{
void PutU16(std::vector<unsigned char>& out, std::uint16_t value);
void PutU32(std::vector<unsigned char>& out, std::uint32_t value);
void PutU64(std::vector<unsigned char>& out, std::uint64_t value);
// Overwrites four bytes already in out.
void SetU32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value);

std::uint16_t GetU16(const unsigned char* at);
std::uint32_t GetU32(const unsigned char* at);
std::uint64_t GetU64(const unsigned char* at);

// 64-bit FNV-1a, the packets' own checksum.
std::uint64_t Checksum(const unsigned char* data, std::size_t length);
} // namespace DemoBytes
