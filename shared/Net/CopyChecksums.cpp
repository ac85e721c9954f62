/*
 * Computes one checksum per copy in two stages that share the checksums array. Heads leaves each
 * copy's running hash in its slot, covering everything before variedTo; a shared-tail routine then
 * advances those slots in place over the remaining bytes, read from the first copy alone. The
 * stages must run in this order, since the tail continues from what Heads stored. The vector and
 * plain tails give the same results, because both multiply modulo 2^64.
 */
#include "Net/CopyChecksums.h"

#include "Platform/PlatformCpu.h"

#include <immintrin.h>

namespace
{
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
// The FNV prime is 2^40 + 0x1b3: a multiplication by it is a shift and a
// multiplication by a 32-bit number, which 256-bit vectors can do four at a
// time (they have no 64-bit multiplication).
constexpr std::uint64_t kPrime = 0x100000001b3ULL;
constexpr std::uint64_t kPrimeLow = 0x1b3;

// Four chains on one shared byte each step, in registers.
void SharedTailPlain(const unsigned char* tail, int length, std::uint64_t* hashes, int count)
{
    int lane = 0;
    // The four hashes do not depend on each other, so the processor can overlap their
    // multiplications, while each chain by itself must wait for its previous step.
    for (; lane + 4 <= count; lane += 4)
    {
        std::uint64_t hash0 = hashes[lane];
        std::uint64_t hash1 = hashes[lane + 1];
        std::uint64_t hash2 = hashes[lane + 2];
        std::uint64_t hash3 = hashes[lane + 3];
        for (int index = 0; index < length; ++index)
        {
            const std::uint64_t byte = tail[index];
            hash0 = (hash0 ^ byte) * kPrime;
            hash1 = (hash1 ^ byte) * kPrime;
            hash2 = (hash2 ^ byte) * kPrime;
            hash3 = (hash3 ^ byte) * kPrime;
        }
        hashes[lane] = hash0;
        hashes[lane + 1] = hash1;
        hashes[lane + 2] = hash2;
        hashes[lane + 3] = hash3;
    }
    for (; lane < count; ++lane)
    {
        std::uint64_t hash = hashes[lane];
        for (int index = 0; index < length; ++index)
        {
            hash = (hash ^ tail[index]) * kPrime;
        }
        hashes[lane] = hash;
    }
}

// Needs a processor with AVX2, so it may be reached only after the CpuHasAvx2 test in Compute.
__attribute__((target("avx2"))) inline __m256i StepAvx2(__m256i hash, __m256i byte,
                                                        __m256i primeLow)
{
    hash = _mm256_xor_si256(hash, byte);
    // hash * 0x1b3 from its two 32-bit halves, plus hash << 40.
    const __m256i low = _mm256_mul_epu32(hash, primeLow);
    // The multiplication reads only the low 32 bits of each 64-bit lane, so the upper half is
    // shifted down, multiplied and shifted back; bits beyond 64 drop out as in the plain product.
    // For a hash of 2^32 + 2, low is 0x366, high is 0x1b3 << 32 and the last term is 2 << 40,
    // together 0x3b300000366.
    const __m256i high =
        _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(hash, 32), primeLow), 32);
    return _mm256_add_epi64(_mm256_add_epi64(low, high), _mm256_slli_epi64(hash, 40));
}

// Sixteen chains (four vectors, whose multiplications overlap) at a time,
// then four; the rest as above.
__attribute__((target("avx2"))) void SharedTailAvx2(const unsigned char* tail, int length,
                                                    std::uint64_t* hashes, int count)
{
    const __m256i primeLow = _mm256_set1_epi64x(static_cast<long long>(kPrimeLow));
    int lane = 0;
    // With 23 copies, lanes 0 to 15 run here, 16 to 19 in the single-vector loop, and 20 to 22 in
    // SharedTailPlain.
    for (; lane + 16 <= count; lane += 16)
    {
        // One step of this pointer spans four hashes. The array is only known to be aligned for
        // 64-bit numbers, hence the unaligned loads and stores.
        __m256i* const at = reinterpret_cast<__m256i*>(hashes + lane);
        __m256i hash0 = _mm256_loadu_si256(at);
        __m256i hash1 = _mm256_loadu_si256(at + 1);
        __m256i hash2 = _mm256_loadu_si256(at + 2);
        __m256i hash3 = _mm256_loadu_si256(at + 3);
        for (int index = 0; index < length; ++index)
        {
            const __m256i byte = _mm256_set1_epi64x(tail[index]);
            hash0 = StepAvx2(hash0, byte, primeLow);
            hash1 = StepAvx2(hash1, byte, primeLow);
            hash2 = StepAvx2(hash2, byte, primeLow);
            hash3 = StepAvx2(hash3, byte, primeLow);
        }
        _mm256_storeu_si256(at, hash0);
        _mm256_storeu_si256(at + 1, hash1);
        _mm256_storeu_si256(at + 2, hash2);
        _mm256_storeu_si256(at + 3, hash3);
    }
    for (; lane + 4 <= count; lane += 4)
    {
        __m256i* const at = reinterpret_cast<__m256i*>(hashes + lane);
        __m256i hash = _mm256_loadu_si256(at);
        for (int index = 0; index < length; ++index)
        {
            hash = StepAvx2(hash, _mm256_set1_epi64x(tail[index]), primeLow);
        }
        _mm256_storeu_si256(at, hash);
    }
    SharedTailPlain(tail, length, hashes + lane, count - lane);
}

// The chains up to the end of the varied bytes: the common beginning once,
// then each copy's own bytes.
void Heads(const unsigned char* const* records, int count, int variedFrom, int variedTo,
           std::uint64_t* hashes)
{
    // Reading the first record is enough here because the copies are equal before variedFrom. With
    // variedFrom 8 and variedTo 12, bytes 0 to 7 are hashed once and bytes 8 to 11 once per copy.
    std::uint64_t common = kOffsetBasis;
    for (int index = 0; index < variedFrom; ++index)
    {
        common = (common ^ records[0][index]) * kPrime;
    }
    for (int lane = 0; lane < count; ++lane)
    {
        std::uint64_t hash = common;
        for (int index = variedFrom; index < variedTo; ++index)
        {
            hash = (hash ^ records[lane][index]) * kPrime;
        }
        hashes[lane] = hash;
    }
}
} // namespace

void CopyChecksums::Compute(const unsigned char* const* records, int count, int length,
                            int variedFrom, int variedTo, std::uint64_t* checksums)
{
    // Without a copy there is no records[0] to read, so checksums stays untouched.
    if (count <= 0)
    {
        return;
    }
    Heads(records, count, variedFrom, variedTo, checksums);
    if (Platform::CpuHasAvx2())
    {
        // When variedTo equals length the tail is empty, and the hashes from Heads are already the
        // results.
        SharedTailAvx2(records[0] + variedTo, length - variedTo, checksums, count);
    }
    else
    {
        SharedTailPlain(records[0] + variedTo, length - variedTo, checksums, count);
    }
}

void CopyChecksums::ComputePlain(const unsigned char* const* records, int count, int length,
                                 int variedFrom, int variedTo, std::uint64_t* checksums)
{
    if (count <= 0)
    {
        return;
    }
    Heads(records, count, variedFrom, variedTo, checksums);
    SharedTailPlain(records[0] + variedTo, length - variedTo, checksums, count);
}
