#include "Platform/PlatformStop.h"

#include <windows.h>

namespace
{
// Set by the console's handler thread, waited on by the main thread. Lives
// until the process ends.
HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD kind)
{
    switch (kind)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        SetEvent(stopEvent);
        // For a close, log-off or shut-down the system ends the process as
        // soon as this handler returns: it waits here instead, while the main
        // thread finishes and ends the process itself (within the few
        // seconds the system grants).
        if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT)
        {
            Sleep(INFINITE);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

bool Platform::CatchStopRequests()
{
    // Manual reset: once asked, the request stays set.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return stopEvent != nullptr && SetConsoleCtrlHandler(&OnConsoleEvent, TRUE) != 0;
}

void Platform::WaitForStopRequest()
{
    if (stopEvent == nullptr)
    {
        // Nothing can set it: wait for good, as the program did before.
        Sleep(INFINITE);
        return;
    }
    WaitForSingleObject(stopEvent, INFINITE);
}
