/*
 * Reads one process's CPU time and resident memory by parsing the text files under /proc/PID,
 * returning false when a file cannot be read or lacks the expected field.
 */
#include "ProcessUsage.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

bool ProcessUsage::ReadCpuMicroseconds(int pid, std::uint64_t& microseconds)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
    {
        return false;
    }
    // The command name in parentheses may hold spaces: fields are counted
    // from the last closing parenthesis, which ends it.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
    {
        return false;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    // Fields 3 (state) to 13, then utime (14) and stime (15).
    for (int field = 3; field <= 13; ++field)
    {
        // Read as text because the state is a letter, which would fail a numeric read and stop the
        // stream.
        fields >> skipped;
    }
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks))
    {
        return false;
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
    {
        return false;
    }
    // Multiplying first keeps the fraction of a second: 150 + 55 ticks at 100 a second give
    // 2,050,000.
    microseconds =
        (userTicks + systemTicks) * 1000000u / static_cast<std::uint64_t>(ticksPerSecond);
    return true;
}

bool ProcessUsage::ReadResidentKilobytes(int pid, std::uint64_t& kilobytes)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
    {
        // Searching backwards from position 0 can match only at the line's start.
        if (line.rfind("VmRSS:", 0) == 0)
        {
            std::istringstream value(line.substr(6));
            return static_cast<bool>(value >> kilobytes);
        }
    }
    return false;
}
