#pragma once

#include <map>
#include <string>
#include <vector>

// A program the benchmark starts (Linux only), its standard output and error
// sent to files. It is stopped by its pid when the object goes, and it ends
// by itself should the benchmark die first.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Environment entries are added to (or replace those of) the benchmark's.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& stdoutPath,
               const std::string& stderrPath);

    int Pid() const { return pid; }
    bool IsRunning();
    // SIGTERM, then SIGKILL if it still runs after a grace period.
    void Stop();

private:
    int pid = -1;
};
