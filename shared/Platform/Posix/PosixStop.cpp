#include "Platform/PlatformStop.h"

#include <signal.h>

namespace
{
sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}
} // namespace

bool Platform::CatchStopRequests()
{
    // Blocked in every thread, the signals stay pending until sigwait takes
    // them: no handler runs in the middle of a thread's work.
    const sigset_t signals = StopSignals();
    return pthread_sigmask(SIG_BLOCK, &signals, nullptr) == 0;
}

void Platform::WaitForStopRequest()
{
    const sigset_t signals = StopSignals();
    int received = 0;
    // sigwait returns only an error for a bad set, which this one is not.
    while (sigwait(&signals, &received) != 0)
    {
    }
}
