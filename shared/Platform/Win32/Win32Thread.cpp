/*
 * Starts, joins and detaches threads, and provides the sleeps. A thread's routine and argument
 * travel to it in a heap record. Each started handle should go to either JoinThread or
 * DetachThread once, as both close it.
 */
#include "Platform/PlatformThread.h"

#include <windows.h>

#include <new>

namespace
{
struct StartRecord
{
    Platform::ThreadRoutine routine;
    void* argument;
};

DWORD WINAPI Trampoline(LPVOID parameter)
{
    // Copied and freed before the routine runs, so the record does not stay allocated for the
    // thread's whole life.
    StartRecord record = *static_cast<StartRecord*>(parameter);
    delete static_cast<StartRecord*>(parameter);
    record.routine(record.argument);
    return 0;
}
} // namespace

Platform::ThreadHandle Platform::StartThread(ThreadRoutine routine, void* argument)
{
    StartRecord* record = new (std::nothrow) StartRecord{routine, argument};
    if (record == nullptr)
    {
        return nullptr;
    }
    HANDLE handle = CreateThread(nullptr, 0, Trampoline, record, 0, nullptr);
    if (handle == nullptr)
    {
        // No thread exists to free the record, so it is still owned here.
        delete record;
    }
    return handle;
}

void Platform::JoinThread(ThreadHandle handle)
{
    if (handle != nullptr)
    {
        WaitForSingleObject(static_cast<HANDLE>(handle), INFINITE);
        CloseHandle(static_cast<HANDLE>(handle));
    }
}

void Platform::DetachThread(ThreadHandle handle)
{
    if (handle != nullptr)
    {
        // Closing the handle does not stop the thread; it only gives up the means to wait for it.
        CloseHandle(static_cast<HANDLE>(handle));
    }
}

void Platform::SleepMilliseconds(std::uint32_t milliseconds)
{
    Sleep(milliseconds);
}

void Platform::SleepBriefly(std::uint32_t microseconds)
{
    // Sleep(1) lasts until the next timer tick, far longer than asked.
    (void)microseconds;
}
