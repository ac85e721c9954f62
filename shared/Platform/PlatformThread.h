#pragma once

#include <cstdint>

namespace Platform
{
using ThreadHandle = void*;
using ThreadRoutine = void (*)(void* argument);

// Starts a thread at once with default attributes; null when none was created.
ThreadHandle StartThread(ThreadRoutine routine, void* argument);

// Waits for the thread to end and releases its handle.
void JoinThread(ThreadHandle handle);

// Lets the thread run on its own and releases its handle.
void DetachThread(ThreadHandle handle);

void SleepMilliseconds(std::uint32_t milliseconds);

// Sleeps about that long where the system's timers allow it; where a sleep
// lasts a whole timer tick (Windows, about 15 ms), returns at once. Only for
// letting work gather, never for waiting on something.
void SleepBriefly(std::uint32_t microseconds);
} // namespace Platform
