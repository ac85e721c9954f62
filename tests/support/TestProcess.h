#pragma once

#include <map>
#include <string>
#include <vector>

// A program started by a test or a benchmark, with its output sent to files.
// The destructor stops it by its pid if it still runs, and it ends by itself
// should the thread that started it die first, so nothing is left behind.
// Everything the child needs is built before the fork: between fork and exec
// only async-signal-safe calls are allowed.
class TestProcess
{
public:
    TestProcess() = default;
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Environment entries are added to (or replace those of) the test's own.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& stdoutPath,
               const std::string& stderrPath);

    int Pid() const { return pid; }
    bool IsRunning();
    // Exit code, 128 + signal for a signal, or -1 when it did not end in time.
    int WaitForExit(int timeoutMilliseconds);
    enum class StopSignal
    {
        Terminate, // SIGTERM, as a service manager stops a program
        Interrupt, // SIGINT, as Ctrl+C in its terminal does
    };
    // The signal, then SIGKILL after the grace period for a program that
    // hangs; returns as WaitForExit.
    int Stop(int graceMilliseconds = 2000, StopSignal signal = StopSignal::Terminate);
    // SIGKILL at once, as a crash or the task manager ends a program: it
    // closes nothing of its own; returns as WaitForExit.
    int Kill();

private:
    int pid = -1;
    int exitStatus = -1;
};

// Polls a condition until it holds or time runs out: every few milliseconds,
// and a condition that is slow to check (a window capture, a long console
// file) three times as long as its check took, up to a tenth of a second, so
// that polling takes at most a quarter of a core from the programs it waits
// for. Whatever a test waits to see on a screen lasts longer than that.
template <typename Condition> bool WaitUntil(Condition condition, int timeoutMilliseconds);

bool WaitUntilFileContains(const std::string& path, const std::string& text,
                           int timeoutMilliseconds);

#include "TestProcess.inl"
