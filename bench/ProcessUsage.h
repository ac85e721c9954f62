#pragma once

#include <cstdint>

// What a running process has used so far, as Linux's /proc tells it.
class ProcessUsage
{
public:
    // User plus system CPU time of all its threads (utime + stime of
    // /proc/PID/stat), in microseconds; the system counts it in clock ticks,
    // so it moves in steps of 10 ms on most machines.
    static bool ReadCpuMicroseconds(int pid, std::uint64_t& microseconds);
    // Resident memory now (VmRSS of /proc/PID/status), in KiB.
    static bool ReadResidentKilobytes(int pid, std::uint64_t& kilobytes);
};
