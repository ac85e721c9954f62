/*
 * Measures elapsed seconds with the pauses left out, and separately the time since a mark. Start,
 * stop, pause and resume check the isStarted and isPaused flags, and a call out of turn prints an
 * error and changes nothing. Finished pauses add up in totalPausedTime, which both elapsed-time
 * readings subtract.
 */
#include "Util/Timer.h"

#include "Platform/PlatformClock.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace
{
using Seconds = std::chrono::duration<double>;
} // namespace

// A mark set earlier survives this call; RestartTimer is the one that clears it.
void Timer::StartTimer()
{
    if (isStarted)
    {
        std::cout << "Error->StartTimer(): Timer is already started." << std::endl;
        return;
    }
    startTime = Now();
    totalPausedTime = Seconds::zero();
    isStarted = true;
    isPaused = false;
}

// Read the elapsed time before stopping: afterwards GetElapsedTimeInSeconds returns -1 until the
// timer is started again.
void Timer::StopTimer()
{
    if (!isStarted)
    {
        std::cout << "Error->StopTimer(): Timer is not started." << std::endl;
        return;
    }
    // A pause still open here is dropped, not added to the paused time.
    stopTime = Now();
    isStarted = false;
    isPaused = false;
}

void Timer::PauseTimer()
{
    if (!isStarted || isPaused)
    {
        std::cout << "Error->PauseTimer(): Timer is either not started or already paused."
                  << std::endl;
        return;
    }
    isPaused = true;
    pauseStartTime = Now();
}

void Timer::ResumeTimer()
{
    if (isStarted && isPaused)
    {
        // Started at 0 s, paused at 4 and resumed at 7, the total becomes 3, so a reading at 10
        // gives 10 - 0 - 3 = 7.
        totalPausedTime += std::chrono::duration_cast<Seconds>(Now() - pauseStartTime);
        isPaused = false;
        return;
    }
    std::cout << "Error->ResumeTimer(): Timer is either not started or not paused." << std::endl;
}

// Works from any state, running, paused or stopped, with no error printed.
void Timer::RestartTimer()
{
    startTime = Now();
    totalPausedTime = Seconds::zero();
    isTimerPointIndicatorSet = false;
    timerPointIndicator = TimePoint{};
    isStarted = true;
    isPaused = false;
}

// Needs no running timer; a second call moves the mark.
void Timer::SetTimerPointIndicator()
{
    timerPointIndicator = Now();
    isTimerPointIndicatorSet = true;
}

double Timer::GetElapsedTimeInSeconds() const
{
    if (!isStarted)
    {
        std::cout << "Error->GetElapsedTimeInSeconds(): Timer is not started." << std::endl;
        // No real measurement is negative, so callers can test for this value.
        return -1.0;
    }
    // A paused measurement stays frozen at the moment the pause began.
    const TimePoint end = isPaused ? pauseStartTime : Now();
    return (std::chrono::duration_cast<Seconds>(end - startTime) - totalPausedTime).count();
}

double Timer::GetElapsedTimeBtwLastTimerPointIndicatorInSeconds() const
{
    if (!isTimerPointIndicatorSet)
    {
        std::cout << "Error->GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(): Timer point "
                     "indicator is not set."
                  << std::endl;
        return -1.0;
    }
    // The whole paused time of the measurement comes off, even the part that
    // came before the mark, and the running state is not looked at.
    return (std::chrono::duration_cast<Seconds>(Now() - timerPointIndicator) - totalPausedTime)
        .count();
}

// The timer's clock has no calendar of its own, so the point's distance from now is applied to the
// wall clock: a point 5 s ago prints as the present local time less 5 s. If the wall clock is
// adjusted in between, the same point prints differently.
std::string Timer::TimePointToString(TimePoint timePoint)
{
    const std::chrono::system_clock::time_point wallNow = std::chrono::system_clock::now();
    const TimePoint steadyNow = Clock::now();
    const std::chrono::system_clock::time_point systemTimePoint =
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(wallNow +
                                                                          (timePoint - steadyNow));
    // Fractions of a second are dropped here.
    const std::time_t timeT = static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(systemTimePoint.time_since_epoch())
            .count());

    std::tm localTime{};
    Platform::ToLocalTime(timeT, localTime);

    std::ostringstream oss;
    oss << std::put_time(&localTime, "%Y-%m-%d %H:%M:%S");
    return oss.str();
}
