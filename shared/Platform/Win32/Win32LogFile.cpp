#include "Platform/PlatformLogFile.h"

#include "Win32Text.h"

#include <windows.h>

#include <string>

namespace
{
HANDLE ToSystem(Platform::LogFileHandle file)
{
    return static_cast<HANDLE>(file);
}

bool WriteAll(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (WriteFile(file, data, piece, &written, nullptr) == 0 || written == 0)
        {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}
} // namespace

Platform::LogFileHandle Platform::LogFileOpen(const std::string& pathUtf8)
{
    std::wstring path;
    if (!Win32Text::WideFromUtf8(pathUtf8, path))
    {
        return nullptr;
    }
    // Append-only access puts every write at the end of the file, as the C
    // runtime's append mode does; delete sharing lets the folder be removed
    // while the file is open, which the writer notices by LogFileIsAt.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : static_cast<LogFileHandle>(file);
}

bool Platform::LogFileAppend(LogFileHandle file, const char* data, std::size_t size)
{
    // Text files here end their lines with a carriage return and a line
    // feed, as the stream the logs were written with before did.
    std::string translated;
    translated.reserve(size + size / 16);
    for (std::size_t index = 0; index < size; ++index)
    {
        if (data[index] == '\n')
        {
            translated.push_back('\r');
        }
        translated.push_back(data[index]);
    }
    return WriteAll(ToSystem(file), translated.data(), translated.size());
}

bool Platform::LogFileIsAt(LogFileHandle file, const std::string& pathUtf8)
{
    std::wstring path;
    if (!Win32Text::WideFromUtf8(pathUtf8, path))
    {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION open{};
    if (GetFileInformationByHandle(ToSystem(file), &open) == 0)
    {
        return false;
    }
    // A file deleted while open either loses its name at once or lingers,
    // delete-pending, until its last handle closes; opening it by name then
    // fails either way.
    const HANDLE named =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION found{};
    const bool same = GetFileInformationByHandle(named, &found) != 0 &&
                      found.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
                      found.nFileIndexHigh == open.nFileIndexHigh &&
                      found.nFileIndexLow == open.nFileIndexLow;
    CloseHandle(named);
    return same;
}

std::uint64_t Platform::LogFileSize(LogFileHandle file)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(ToSystem(file), &size) != 0 ? static_cast<std::uint64_t>(size.QuadPart)
                                                     : 0;
}

void Platform::LogFileClose(LogFileHandle file)
{
    if (file != nullptr)
    {
        CloseHandle(ToSystem(file));
    }
}
