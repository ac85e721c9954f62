/*
 * Creates a new file for a recording, writes blocks of bytes to it and closes it. The handle from
 * a successful create is what the write and close calls take. Failures come back as a short phrase
 * in the caller's problem string, made from the system's error code.
 */
#include "Platform/PlatformRecordFile.h"

#include "Win32Text.h"

#include <windows.h>

#include <string>

namespace
{
std::string SystemReason(DWORD code)
{
    if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
    {
        return "the disk is full";
    }
    if (code == ERROR_ACCESS_DENIED)
    {
        return "access is denied";
    }
    return "system error " + std::to_string(code);
}
} // namespace

Platform::RecordFileHandle Platform::SystemRecordFileCreate(const std::string& pathUtf8,
                                                            bool& exists, std::string& problem)
{
    // A name that cannot be converted is not reported as existing, since the file system was never
    // asked.
    std::wstring path;
    if (!Win32Text::WideFromUtf8(pathUtf8, path))
    {
        exists = false;
        problem = "the name is not UTF-8";
        return nullptr;
    }
    // Others may read a recording while it is written.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD code = GetLastError();
        // CREATE_NEW refuses a name already in use, so an earlier recording is never overwritten;
        // exists tells the caller that this was the cause.
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        problem = SystemReason(code);
        return nullptr;
    }
    exists = false;
    return file;
}

bool Platform::SystemRecordFileWrite(RecordFileHandle file, const void* data, std::size_t size,
                                     std::string& problem)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        // WriteFile takes a 32-bit count, so a larger block goes out in pieces of at most 1 GiB:
        // 2.5 GiB becomes 1, 1 and 0.5 when every write is full.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(file), bytes, chunk, &written, nullptr) || written == 0)
        {
            problem = SystemReason(GetLastError());
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

void Platform::SystemRecordFileClose(RecordFileHandle file)
{
    if (file != nullptr)
    {
        CloseHandle(static_cast<HANDLE>(file));
    }
}
