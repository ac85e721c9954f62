#pragma once

#include "Platform/PlatformThread.h"

#include <cstdint>

class LogsManager;

// The start argument of every registered thread. Owns the thread's log file;
// neither stops nor releases the thread itself.
struct ThreadStruct
{
    Platform::ThreadHandle threadHandle = nullptr;
    LogsManager* logsManager = nullptr;
    std::int32_t threadID = 0;
    std::uint64_t parameter = 0;

    ThreadStruct() = default;
    ThreadStruct(const ThreadStruct&) = delete;
    ThreadStruct& operator=(const ThreadStruct&) = delete;
    ~ThreadStruct();
};
