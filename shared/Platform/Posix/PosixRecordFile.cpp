#include "Platform/PlatformRecordFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// Handles are descriptors plus one, so that null can mean "no file".
namespace
{
int RecordDescriptor(Platform::RecordFileHandle file)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1;
}
} // namespace

Platform::RecordFileHandle Platform::SystemRecordFileCreate(const std::string& pathUtf8,
                                                            bool& exists, std::string& problem)
{
    const int descriptor = ::open(pathUtf8.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        exists = errno == EEXIST;
        problem = std::strerror(errno);
        return nullptr;
    }
    exists = false;
    return reinterpret_cast<RecordFileHandle>(static_cast<std::intptr_t>(descriptor) + 1);
}

bool Platform::SystemRecordFileWrite(RecordFileHandle file, const void* data, std::size_t size,
                                     std::string& problem)
{
    const char* bytes = static_cast<const char*>(data);
    // One call for the whole chunk; the loop only finishes what a full disk
    // or a signal cut short, and the next call then says why.
    while (size > 0)
    {
        const ssize_t written = ::write(RecordDescriptor(file), bytes, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            problem = written < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void Platform::SystemRecordFileClose(RecordFileHandle file)
{
    if (file != nullptr)
    {
        ::close(RecordDescriptor(file));
    }
}
