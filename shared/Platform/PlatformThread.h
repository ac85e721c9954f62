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
} // namespace Platform
