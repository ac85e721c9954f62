#pragma once

#include <cstdint>

// How far one thread's log may grow. A file that reaches limitBytes is set
// aside as Thread_N.logs.1, the older ones shift up to .keep (the oldest is
// removed) and a fresh file starts with the thread's banner: a thread's logs
// take at most about (keep + 1) times the limit on disk.
struct LogRotation
{
    std::uint64_t limitBytes = 64ULL * 1024 * 1024;
    // Files set aside; 0 removes a full file at once.
    std::uint32_t keep = 3;
};
