/*
 * Drives a Timer through its states and checks its readings, its state flags and the exact text it
 * prints to standard output when a call is refused. ScriptedTimer replaces the time source, so the
 * expected seconds are plain sums of Advance() steps. The parameterised test takes each refused
 * call from a prepared state and compares all readings before and after it. The last tests use
 * real clocks, and so check bounds instead of fixed values.
 */
#include "Util/Timer.h"

#include "CapturedOutput.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <string>

namespace
{
using std::chrono::duration_cast;
using Moment = Timer::TimePoint;

// A timer whose clock only moves when the test says so.
class ScriptedTimer : public Timer
{
public:
    // The cast truncates to whole clock ticks. The steps used here, such as 0.25 and 0.5, are
    // binary fractions, so adding them up brings in no rounding of its own.
    void Advance(double seconds)
    {
        now += duration_cast<Timer::Clock::duration>(std::chrono::duration<double>(seconds));
    }
    Moment Current() const { return now; }

protected:
    // Overriding this hook is what puts the timer on the scripted clock: the start, stop and pause
    // times in these tests come from it, so no real time leaks into a result.
    Moment Now() const override { return now; }

private:
    // Starts well away from the clock's epoch, so that a recorded time can't be mistaken for the
    // default Moment() that an unused timer reports.
    Moment now = Moment(std::chrono::hours(1000));
};

// The line end belongs to the expected text, because captured output is compared as a whole. Two
// refused calls therefore give both messages back to back, in call order.
const std::string kElapsedNotStarted = "Error->GetElapsedTimeInSeconds(): Timer is not started.\n";
const std::string kPointNotSet = "Error->GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(): "
                                 "Timer point indicator is not set.\n";
} // namespace

TEST(TimerTest, NewTimerIsIdleAndHasNoElapsedTime)
{
    ScriptedTimer timer;
    EXPECT_FALSE(timer.IsStarted());
    EXPECT_FALSE(timer.IsPaused());
    EXPECT_EQ(timer.GetStartTime(), Moment());
    EXPECT_EQ(timer.GetStopTime(), Moment());

    // Set to something other than -1.0, so that the checks below can only pass if the callable
    // really stored the refusal value.
    double elapsed = 0.0;
    double sincePoint = 0.0;
    const std::string out = CaptureStdoutOf(
        [&]
        {
            elapsed = timer.GetElapsedTimeInSeconds();
            sincePoint = timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds();
        });
    EXPECT_EQ(elapsed, -1.0);
    EXPECT_EQ(sincePoint, -1.0);
    EXPECT_EQ(out, kElapsedNotStarted + kPointNotSet);
}

// Trace: 2 s running, 3 s paused and 1 s running give 3.0. Another 0.5 s paused and 0.25 s running
// give 3.25, which is 6.75 s on the clock less 3.5 s of pauses.
TEST(TimerTest, PausedStretchesAreLeftOutAndFreezeTheValue)
{
    ScriptedTimer timer;
    std::string out = CaptureStdoutOf(
        [&]
        {
            timer.StartTimer();
            timer.Advance(2.0);
            timer.PauseTimer();
            timer.Advance(3.0);
        });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(timer.IsPaused());
    // The clock is already at 5 s here, but an open pause holds the reading at the moment the
    // pause began.
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 2.0);

    timer.ResumeTimer();
    EXPECT_FALSE(timer.IsPaused());
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 2.0);
    timer.Advance(1.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 3.0);

    // A second pause adds to the first.
    timer.PauseTimer();
    timer.Advance(0.5);
    timer.ResumeTimer();
    timer.Advance(0.25);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 3.25);
}

TEST(TimerTest, StopEndsTheMeasurementAndDropsAnOpenPause)
{
    ScriptedTimer timer;
    timer.StartTimer();
    // The point indicator outlives StopTimer(), unlike the elapsed time, so it is the reading that
    // can show how the stop treated the open pause.
    timer.SetTimerPointIndicator();
    timer.Advance(1.0);
    timer.PauseTimer();
    timer.Advance(5.0);
    timer.StopTimer();
    EXPECT_EQ(timer.GetStopTime(), timer.Current());
    EXPECT_FALSE(timer.IsStarted());
    EXPECT_FALSE(timer.IsPaused());

    double elapsed = 0.0;
    // A stopped timer answers like one that was never started: it prints the message and returns
    // -1.0, not the last measured time.
    EXPECT_EQ(CaptureStdoutOf([&] { elapsed = timer.GetElapsedTimeInSeconds(); }),
              kElapsedNotStarted);
    EXPECT_EQ(elapsed, -1.0);
    // The open pause was not counted: nothing comes off the six seconds.
    timer.Advance(1.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(), 7.0);

    // A new measurement starts with no paused time.
    timer.StartTimer();
    EXPECT_EQ(timer.GetStartTime(), timer.Current());
    timer.Advance(2.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 2.0);
}

// All closed pauses are subtracted from the time since the point, even those that ended before the
// point was set. Here 2 s have passed since the point and 5 s were paused earlier, so the reading
// is 2 - 5 = -3.
TEST(TimerTest, PointIndicatorLosesTheWholePausedTime)
{
    ScriptedTimer timer;
    timer.StartTimer();
    timer.PauseTimer();
    timer.Advance(5.0);
    timer.ResumeTimer();
    timer.SetTimerPointIndicator();
    timer.Advance(2.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(), -3.0);

    // It keeps running while the timer is paused.
    timer.PauseTimer();
    timer.Advance(4.0);
    // The second pause is still open and so isn't subtracted yet: 2 + 4 = 6 s since the point,
    // less the 5 s of the closed pause, gives 1.
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(), 1.0);
}

TEST(TimerTest, StartKeepsThePointIndicatorAndRestartClearsIt)
{
    ScriptedTimer timer;
    // The point can be set on an idle timer. StartTimer() leaves it alone, so the reading spans
    // the second before the start and the second after it.
    timer.SetTimerPointIndicator();
    timer.Advance(1.0);
    timer.StartTimer();
    timer.Advance(1.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(), 2.0);

    timer.PauseTimer();
    timer.Advance(3.0);
    // Kept to show that a restart does not count as a stop: the start time moves to the current
    // moment while the stop time stays as it was.
    const Moment stopBefore = timer.GetStopTime();
    EXPECT_EQ(CaptureStdoutOf([&] { timer.RestartTimer(); }), "");
    EXPECT_TRUE(timer.IsStarted());
    EXPECT_FALSE(timer.IsPaused());
    EXPECT_EQ(timer.GetStartTime(), timer.Current());
    EXPECT_EQ(timer.GetStopTime(), stopBefore);

    double sincePoint = 0.0;
    EXPECT_EQ(CaptureStdoutOf(
                  [&] { sincePoint = timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds(); }),
              kPointNotSet);
    EXPECT_EQ(sincePoint, -1.0);
    timer.Advance(0.5);
    // Only the half second since the restart counts. The earlier running second and the 3 s of
    // open pause are both gone.
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 0.5);
}

TEST(TimerTest, RestartFromIdleStartsRunning)
{
    ScriptedTimer timer;
    EXPECT_EQ(CaptureStdoutOf([&] { timer.RestartTimer(); }), "");
    timer.Advance(1.5);
    EXPECT_TRUE(timer.IsStarted());
    EXPECT_DOUBLE_EQ(timer.GetElapsedTimeInSeconds(), 1.5);
}

// One refused call: prepare brings a fresh timer into the state, call makes the refused request,
// and message is the expected line without its line end. The plain function pointers accept the
// lambdas below because those capture nothing.
struct MisuseCase
{
    const char* name;
    void (*prepare)(ScriptedTimer&);
    void (*call)(ScriptedTimer&);
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in its
// reports instead of the bytes of the struct.
void PrintTo(const MisuseCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerMisuseTest : public testing::TestWithParam<MisuseCase>
{
};

TEST_P(TimerMisuseTest, PrintsItsMessageAndChangesNothing)
{
    const MisuseCase& c = GetParam();
    ScriptedTimer timer;
    c.prepare(timer);
    // Moves the clock past the prepared moment, so that a call which wrongly recorded a new time
    // would show up as a changed reading.
    timer.Advance(1.0);

    const bool started = timer.IsStarted();
    const bool paused = timer.IsPaused();
    const Moment startTime = timer.GetStartTime();
    const Moment stopTime = timer.GetStopTime();
    // The two readings may print refusal messages of their own. Capturing them together with the
    // numbers compares values and messages in one string, and the clock stands still until the
    // second capture.
    const std::string before = CaptureStdoutOf(
        [&]
        {
            std::cout << timer.GetElapsedTimeInSeconds() << ' '
                      << timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds();
        });

    EXPECT_EQ(CaptureStdoutOf([&] { c.call(timer); }), std::string(c.message) + "\n");

    EXPECT_EQ(timer.IsStarted(), started);
    EXPECT_EQ(timer.IsPaused(), paused);
    EXPECT_EQ(timer.GetStartTime(), startTime);
    EXPECT_EQ(timer.GetStopTime(), stopTime);
    const std::string after = CaptureStdoutOf(
        [&]
        {
            std::cout << timer.GetElapsedTimeInSeconds() << ' '
                      << timer.GetElapsedTimeBtwLastTimerPointIndicatorInSeconds();
        });
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    States, TimerMisuseTest,
    testing::Values(
        MisuseCase{"StartWhenRunning",
                   [](ScriptedTimer& t)
                   {
                       t.StartTimer();
                       t.SetTimerPointIndicator();
                   },
                   [](ScriptedTimer& t) { t.StartTimer(); },
                   "Error->StartTimer(): Timer is already started."},
        MisuseCase{"StartWhenPaused",
                   [](ScriptedTimer& t)
                   {
                       // Leaves one closed pause and one open pause behind. With the extra second
                       // added by the test the clock is at 3 s, yet the elapsed time is frozen at
                       // 2 - 1 = 1 s.
                       t.StartTimer();
                       t.Advance(1.0);
                       t.PauseTimer();
                       t.Advance(1.0);
                       t.ResumeTimer();
                       t.PauseTimer();
                   },
                   [](ScriptedTimer& t) { t.StartTimer(); },
                   "Error->StartTimer(): Timer is already started."},
        MisuseCase{"StopWhenNew", [](ScriptedTimer&) {}, [](ScriptedTimer& t) { t.StopTimer(); },
                   "Error->StopTimer(): Timer is not started."},
        MisuseCase{"StopWhenStopped",
                   [](ScriptedTimer& t)
                   {
                       // The stop is recorded at 1 s and the second StopTimer() comes at 2 s, so a
                       // stop time that moved would be noticed.
                       t.StartTimer();
                       t.Advance(1.0);
                       t.StopTimer();
                   },
                   [](ScriptedTimer& t) { t.StopTimer(); },
                   "Error->StopTimer(): Timer is not started."},
        MisuseCase{"PauseWhenNew", [](ScriptedTimer&) {}, [](ScriptedTimer& t) { t.PauseTimer(); },
                   "Error->PauseTimer(): Timer is either not started or already paused."},
        MisuseCase{"PauseWhenPaused",
                   [](ScriptedTimer& t)
                   {
                       // Paused at once, so the elapsed time is held at 0. If the second pause
                       // replaced the first one's start, the reading would become 1.
                       t.StartTimer();
                       t.SetTimerPointIndicator();
                       t.PauseTimer();
                   },
                   [](ScriptedTimer& t) { t.PauseTimer(); },
                   "Error->PauseTimer(): Timer is either not started or already paused."},
        MisuseCase{"ResumeWhenNew", [](ScriptedTimer&) {},
                   [](ScriptedTimer& t) { t.ResumeTimer(); },
                   "Error->ResumeTimer(): Timer is either not started or not paused."},
        MisuseCase{"ResumeWhenRunning",
                   [](ScriptedTimer& t)
                   {
                       // After the test's extra second the elapsed time is 3 - 2 = 1 and the time
                       // since the point is 1 - 2 = -1, a genuine reading here. Counting the 2 s
                       // pause again would change both.
                       t.StartTimer();
                       t.PauseTimer();
                       t.Advance(2.0);
                       t.ResumeTimer();
                       t.SetTimerPointIndicator();
                   },
                   [](ScriptedTimer& t) { t.ResumeTimer(); },
                   "Error->ResumeTimer(): Timer is either not started or not paused."}),
    [](const testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.name); });

// Uses the plain Timer, whose start time must lie between two direct readings of Timer::Clock.
TEST(TimerTest, DefaultClockIsTheSteadyClock)
{
    Timer timer;
    const Moment before = Timer::Clock::now();
    timer.StartTimer();
    const Moment after = Timer::Clock::now();
    EXPECT_LE(before, timer.GetStartTime());
    EXPECT_LE(timer.GetStartTime(), after);

    const double elapsed = timer.GetElapsedTimeInSeconds();
    // Runs from before the start until after the elapsed time was read, so it can't be shorter
    // than the timer's own interval.
    const double bound = std::chrono::duration<double>(Timer::Clock::now() - before).count();
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LE(elapsed, bound);
}

namespace
{
// Five and a half hours east of UTC, in the POSIX form that needs no zone data.
constexpr char kZone[] = "ZTT-5:30";
// Must agree with kZone. POSIX writes zones east of UTC with a minus sign, so "-5:30" there goes
// with a positive offset here.
const auto kZoneOffset = std::chrono::hours(5) + std::chrono::minutes(30);

// Worked out from UTC by hand, so that the zone really is applied.
std::string ZoneText(std::chrono::system_clock::time_point moment)
{
    // The offset is added first and the sum is then broken down as UTC, so the result doesn't
    // depend on the TZ setting under test.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(moment + kZoneOffset));
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

class ScopedTimeZone
{
public:
    // The member is constructed before the body runs, so tzset() makes the C library read TZ again
    // after that.
    explicit ScopedTimeZone(const char* zone) : variable("TZ", zone) { tzset(); }
    ~ScopedTimeZone() { tzset(); }

private:
    ScopedEnvironment variable;
};
} // namespace

TEST(TimerTest, TimePointToStringGivesLocalWallClockTime)
{
    ScopedTimeZone zone(kZone);
    // Now, and a moment ahead of now by an offset that is no whole number of
    // minutes, to see the distance from now carried over to the wall clock.
    const auto offset = std::chrono::minutes(90) + std::chrono::seconds(3);
    for (const auto shift :
         {Timer::Clock::duration::zero(), duration_cast<Timer::Clock::duration>(offset)})
    {
        // The wall clock is read on both sides of the conversion because the second may change in
        // between. The text must then match one of the two ends.
        const auto wallBefore = std::chrono::system_clock::now();
        const std::string text = Timer::TimePointToString(Timer::Clock::now() + shift);
        const auto wallAfter = std::chrono::system_clock::now();

        // Ten characters of date, a space and eight of time.
        EXPECT_EQ(text.size(), 19u);
        const std::string early = ZoneText(wallBefore + shift);
        const std::string late = ZoneText(wallAfter + shift);
        EXPECT_TRUE(text == early || text == late)
            << text << " not in [" << early << ", " << late << "]";
    }
}
