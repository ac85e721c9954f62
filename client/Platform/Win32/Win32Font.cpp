#include "Platform/PlatformFont.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace
{
// Beside the program in the Windows zip, with its licence.
const wchar_t kFallbackFontName[] = L"LiberationSans-Regular.ttf";

// Through the wide file calls, so that a folder named outside the ANSI code
// page (a user's name, say) is read all the same.
bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    LARGE_INTEGER size;
    bool read = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 30);
    if (read)
    {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
               got == bytes.size();
    }
    CloseHandle(file);
    return read;
}

// Wherever this system keeps its fonts: not necessarily C:\Windows\Fonts.
bool SystemArialPath(std::wstring& path)
{
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder)))
    {
        CoTaskMemFree(folder);
        return false;
    }
    path = std::wstring(folder) + L"\\arial.ttf";
    CoTaskMemFree(folder);
    return true;
}

// The program's own folder, not the working folder: a shortcut or a console
// may start it from anywhere.
bool FallbackFontPath(std::wstring& path)
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length =
            GetModuleFileNameW(nullptr, &program[0], static_cast<DWORD>(program.size()));
        if (length == 0)
        {
            return false;
        }
        if (length < program.size())
        {
            program.resize(length);
            break;
        }
        // Cut short: try again with room for a longer path.
        program.resize(program.size() * 2);
    }
    const std::wstring::size_type separator = program.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
    {
        return false;
    }
    path = program.substr(0, separator + 1) + kFallbackFontName;
    return true;
}
} // namespace

bool Platform::ReadClientFont(std::vector<unsigned char>& bytes)
{
    std::wstring path;
    if (SystemArialPath(path) && ReadWholeFile(path, bytes))
    {
        return true;
    }
    return FallbackFontPath(path) && ReadWholeFile(path, bytes);
}
