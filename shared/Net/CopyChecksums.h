#pragma once

#include <cstdint>

// The 64-bit FNV-1a checksums of copies of one record that differ only in a
// few bytes, such as a relay's copies of one report, which differ only in
// their message number. The bytes before the differing ones are hashed once
// for all; after them, every copy's chain takes the same byte, so the chains
// run side by side on one load of it, in wide vectors where the processor
// has them (Platform::CpuHasAvx2). Each result is ComputeChecksum's for
// that copy.
class CopyChecksums
{
public:
    // records[0..count): length bytes each, equal outside [variedFrom,
    // variedTo), 0 <= variedFrom <= variedTo <= length.
    static void Compute(const unsigned char* const* records, int count, int length, int variedFrom,
                        int variedTo, std::uint64_t* checksums);
    // The same without the wide vectors, for comparing the two.
    static void ComputePlain(const unsigned char* const* records, int count, int length,
                             int variedFrom, int variedTo, std::uint64_t* checksums);
};
