/*
 * Starts a program with fork and execve, and tracks it by its pid until it has been reaped. Start
 * prepares the argument and environment arrays, and the child only redirects its streams and
 * executes. Stop and Kill send signals and leave the reaping to WaitForExit, the one place that
 * collects the status and resets pid. From then on pid is -1 and the calls return the stored exit
 * status.
 */
#include "TestProcess.h"

#include "TempDirectory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

TestProcess::~TestProcess()
{
    Stop(1000);
}

bool TestProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment,
                        const std::string& stdoutPath, const std::string& stderrPath)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const char* equals = std::strchr(*entry, '=');
        if (equals != nullptr)
        {
            // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
            merged[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
        }
    }
    for (const auto& [name, value] : environment)
    {
        merged[name] = value;
    }
    std::vector<std::string> environmentStrings;
    for (const auto& [name, value] : merged)
    {
        environmentStrings.push_back(name + "=" + value);
    }

    // These arrays point into program, arguments and environmentStrings, so none of the strings
    // may change or move before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environmentStrings)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    exitStatus = -1;
    // Taken before the fork, so that the child can compare it with its parent at that moment.
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        // A test or benchmark that dies half-way must not leave a server
        // running: the child is told when the thread that started it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would ever come. A
        // changed parent pid reveals that.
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
        // Reached only when execve failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, which exit would run a second time.
        _exit(127);
    }
    return pid > 0;
}

bool TestProcess::IsRunning()
{
    // WaitForExit also returns -1 for a program that was never started, so pid has to be checked
    // as well.
    return WaitForExit(0) == -1 && pid > 0;
}

int TestProcess::WaitForExit(int timeoutMilliseconds)
{
    if (pid <= 0)
    {
        return exitStatus;
    }
    WaitUntil(
        [this]
        {
            int status = 0;
            const int result = waitpid(pid, &status, WNOHANG);
            if (result == pid)
            {
                // A program ended by SIGKILL gives 128 + 9 = 137. Once reaped, its pid may be
                // given to another process, so it is forgotten here and no later signal can hit a
                // stranger.
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                pid = -1;
                return true;
            }
            return false;
        },
        timeoutMilliseconds);
    return pid <= 0 ? exitStatus : -1;
}

int TestProcess::Stop(int graceMilliseconds, StopSignal signal)
{
    if (pid <= 0)
    {
        return exitStatus;
    }
    kill(pid, signal == StopSignal::Interrupt ? SIGINT : SIGTERM);
    // The result is the program's own exit code if it ended within the grace period, and 137 if
    // SIGKILL had to end it.
    if (WaitForExit(graceMilliseconds) == -1 && pid > 0)
    {
        kill(pid, SIGKILL);
        WaitForExit(5000);
    }
    return exitStatus;
}

int TestProcess::Kill()
{
    if (pid <= 0)
    {
        return exitStatus;
    }
    kill(pid, SIGKILL);
    return WaitForExit(5000);
}

bool WaitUntilFileContains(const std::string& path, const std::string& text,
                           int timeoutMilliseconds)
{
    // A file that does not exist yet reads as empty, so the wait may begin before the program has
    // created it.
    return WaitUntil([&] { return ReadWholeFile(path).find(text) != std::string::npos; },
                     timeoutMilliseconds);
}
