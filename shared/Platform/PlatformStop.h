#pragma once

// How a program learns that it is asked to stop (SIGTERM and SIGINT; on
// Windows, the console's close and control events) instead of being ended on
// the spot, so that it can finish its work and close what it holds.
namespace Platform
{
// Takes the stop requests over from the system's default handling. Called
// before any other thread starts: on POSIX the threads started afterwards
// inherit the signals' blocking. False when the system refused.
bool CatchStopRequests();
// Blocks the calling thread until a stop request arrives.
void WaitForStopRequest();
} // namespace Platform
