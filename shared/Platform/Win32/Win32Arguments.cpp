#include "Platform/PlatformArguments.h"

#include <windows.h>

#include <shellapi.h>

namespace
{
std::string ToUtf8(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
    {
        return std::string();
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], size, nullptr, nullptr);
    // The conversion counted and wrote the terminator.
    utf8.pop_back();
    return utf8;
}
} // namespace

std::vector<std::string> Platform::CommandLineWords(int, const char* const*)
{
    // The C runtime's narrow copy is in the ANSI code page, which loses every
    // character outside it (a player name, for one); the wide line has them.
    std::vector<std::string> words;
    int count = 0;
    wchar_t** wideWords = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideWords == nullptr)
    {
        return words;
    }
    for (int index = 0; index < count; ++index)
    {
        words.push_back(ToUtf8(wideWords[index]));
    }
    LocalFree(wideWords);
    return words;
}
