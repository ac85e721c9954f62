#pragma once

#include "Logs/ThreadStruct.h"
#include "Platform/PlatformThread.h"

#include <cstdint>
#include <map>
#include <mutex>

// Process-wide registry of worker threads, each with its own numbered log
// file. Threads are started from one thread, one after another, but a routine
// may remove its own record from its thread when its loop ends.
class ThreadsManager
{
public:
    static ThreadsManager* GetInstance();

    // The routine receives the new ThreadStruct as its argument. A routine
    // that removes itself may free the record before the caller looks at it,
    // so the caller only tests the returned pointer against null.
    ThreadStruct* StartThread(Platform::ThreadRoutine routine, std::uint64_t parameter);
    void StartThread(Platform::ThreadRoutine routine, ThreadStruct* threadStruct);

    // Both throw std::out_of_range for a number that is not registered.
    Platform::ThreadHandle GetThreadHandle(std::uint8_t threadID);
    void RemoveThread(std::int32_t threadID);

private:
    ThreadsManager() = default;

    std::map<std::int32_t, ThreadStruct*> threads;
    // Held by StartThread until the record is complete and registered, so a
    // routine that ends at once and removes itself cannot free the record
    // while its handle is still being stored.
    std::mutex threadsMutex;
};
