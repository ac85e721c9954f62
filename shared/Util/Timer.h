#pragma once

#include <chrono>
#include <string>

// A stopwatch on the monotonic clock. Paused stretches are taken out of the
// elapsed time; a call that does not fit the current state prints an
// "Error->" line and changes nothing. One timer is used from one thread.
class Timer
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    Timer() = default;
    virtual ~Timer() = default;

    void StartTimer();
    void StopTimer();
    void PauseTimer();
    void ResumeTimer();
    void RestartTimer();
    void SetTimerPointIndicator();

    // Seconds, or -1.0 after printing why there is no value.
    double GetElapsedTimeInSeconds() const;
    double GetElapsedTimeBtwLastTimerPointIndicatorInSeconds() const;

    bool IsStarted() const { return isStarted; }
    bool IsPaused() const { return isPaused; }
    TimePoint GetStartTime() const { return startTime; }
    TimePoint GetStopTime() const { return stopTime; }

    // Local wall-clock time of a steady-clock moment, "YYYY-MM-DD HH:MM:SS".
    static std::string TimePointToString(TimePoint timePoint);

protected:
    // Every operation reads the clock once, through here, so that a test can
    // drive the timer without waiting.
    virtual TimePoint Now() const { return Clock::now(); }

private:
    TimePoint startTime{};
    TimePoint stopTime{};
    TimePoint pauseStartTime{};
    TimePoint timerPointIndicator{};
    std::chrono::duration<double> totalPausedTime{0.0};
    bool isStarted = false;
    bool isPaused = false;
    bool isTimerPointIndicatorSet = false;
};
