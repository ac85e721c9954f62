#include "Platform/PlatformArguments.h"

#include "Win32Text.h"

#include <windows.h>

#include <shellapi.h>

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
        std::string word;
        // A word the system cannot convert stays in its place, empty, so the
        // others keep their positions.
        Win32Text::Utf8FromWide(wideWords[index], word);
        words.push_back(word);
    }
    LocalFree(wideWords);
    return words;
}
