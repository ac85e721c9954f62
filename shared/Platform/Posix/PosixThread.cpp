/*
 * Hands out heap-allocated std::thread objects as opaque handles. Joining or detaching deletes the
 * object, so each handle may go to just one of the two, once.
 */
#include "Platform/PlatformThread.h"

#include <chrono>
#include <new>
#include <system_error>
#include <thread>

Platform::ThreadHandle Platform::StartThread(ThreadRoutine routine, void* argument)
{
    std::thread* thread = new (std::nothrow) std::thread();
    if (thread == nullptr)
    {
        return nullptr;
    }
    // If the constructor throws, the assignment never happens and the object still holds no
    // thread, so deleting it is allowed.
    try
    {
        *thread = std::thread(routine, argument);
    }
    catch (const std::system_error&)
    {
        // The system refused a thread: report it as a null handle.
        delete thread;
        return nullptr;
    }
    return thread;
}

void Platform::JoinThread(ThreadHandle handle)
{
    std::thread* thread = static_cast<std::thread*>(handle);
    if (thread == nullptr)
    {
        return;
    }
    if (thread->joinable())
    {
        // Destroying a std::thread that is still joinable terminates the process, so the join must
        // come before the delete.
        thread->join();
    }
    delete thread;
}

void Platform::DetachThread(ThreadHandle handle)
{
    std::thread* thread = static_cast<std::thread*>(handle);
    if (thread == nullptr)
    {
        return;
    }
    if (thread->joinable())
    {
        thread->detach();
    }
    // The detached thread runs on without this object.
    delete thread;
}

void Platform::SleepMilliseconds(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Platform::SleepBriefly(std::uint32_t microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
