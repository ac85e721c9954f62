#pragma once

#include <cstddef>
#include <functional>

// The system's secure random source, for secrets others must not guess.
// Fuzzers replace it, the way they replace the clock, so that every input
// draws the same numbers.
namespace Platform
{
using RandomSource = std::function<bool(void* buffer, std::size_t size)>;

// Fills the buffer with random bytes; false when the source could not
// provide them (the buffer is then not to be used).
bool SecureRandomBytes(void* buffer, std::size_t size);

// An empty source restores the system's. Not thread-safe: set it before use.
void SetSecureRandomSource(RandomSource source);

// The system's own source, whatever is set; each system has one.
bool SystemSecureRandomBytes(void* buffer, std::size_t size);
} // namespace Platform
