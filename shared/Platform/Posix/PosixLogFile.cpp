/*
 * Keeps a log file as a plain descriptor opened for appending and writes to it without a buffer of
 * its own. The open file can be compared with a path, which shows whether the log was renamed or
 * replaced meanwhile.
 */
#include "Platform/PlatformLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Handles are descriptors plus one, so that null can mean "no file".
namespace
{
int ToDescriptor(Platform::LogFileHandle file)
{
    // Handle 4 is descriptor 3. Null becomes -1, which the system refuses, so the size and
    // identity queries fail cleanly on it.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1;
}
} // namespace

Platform::LogFileHandle Platform::LogFileOpen(const std::string& pathUtf8)
{
    const int descriptor =
        ::open(pathUtf8.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    return descriptor < 0
               ? nullptr
               : reinterpret_cast<LogFileHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}

bool Platform::LogFileAppend(LogFileHandle file, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // A write may take only part of the data; the loop continues with the rest. After a false
        // return, some of it may already be in the file.
        const ssize_t written = ::write(ToDescriptor(file), data, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool Platform::LogFileIsAt(LogFileHandle file, const std::string& pathUtf8)
{
    struct stat open
    {
    };
    struct stat named
    {
    };
    // Device and inode together identify a file, whatever its name. A path that no longer exists
    // also gives false.
    return ::fstat(ToDescriptor(file), &open) == 0 && ::stat(pathUtf8.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::uint64_t Platform::LogFileSize(LogFileHandle file)
{
    struct stat open
    {
    };
    // Zero means either an empty file or a failed query.
    return ::fstat(ToDescriptor(file), &open) == 0 ? static_cast<std::uint64_t>(open.st_size) : 0;
}

void Platform::LogFileClose(LogFileHandle file)
{
    if (file != nullptr)
    {
        ::close(ToDescriptor(file));
    }
}
