/*
 * Starts a program by fork and exec and later ends and reaps it. The pid member carries the state:
 * positive while a child is still to be reaped, otherwise there is nothing to stop. IsRunning and
 * Stop both reap, and both set it back to -1, so a number the system may hand out again is not
 * signalled.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace
{
constexpr auto kGrace = std::chrono::seconds(2);
} // namespace

ChildProcess::~ChildProcess()
{
    Stop();
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         const std::string& stdoutPath, const std::string& stderrPath)
{
    // Everything the child needs is built before the fork: between fork and
    // exec only async-signal-safe calls are allowed. The benchmark's own
    // environment goes first, less the entries that are replaced.
    std::vector<std::string> environmentStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (environment.count(name) == 0)
        {
            environmentStrings.push_back(text);
        }
    }
    for (const auto& [name, value] : environment)
    {
        environmentStrings.push_back(name + "=" + value);
    }
    // Pointers are taken only once the list of strings is complete, since its growth would move
    // them.
    std::vector<char*> envp;
    for (std::string& entry : environmentStrings)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        // A benchmark stopped half-way must not leave a relay running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that.
        if (getppid() != parent)
        {
            _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // True means only that the fork worked: a failed exec shows up later as a child that exited
    // with 127.
    return pid > 0;
}

bool ChildProcess::IsRunning()
{
    if (pid <= 0)
    {
        return false;
    }
    int status = 0;
    // WNOHANG returns 0 while the child runs, and its pid once it has ended, which also reaps it.
    if (waitpid(pid, &status, WNOHANG) == pid)
    {
        pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::Stop()
{
    if (pid <= 0)
    {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    // IsRunning reaps a child that ends within the two seconds and clears pid, which skips the
    // SIGKILL below.
    while (IsRunning() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
}
