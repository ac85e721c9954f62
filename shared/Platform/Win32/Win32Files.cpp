#include "Platform/PlatformFiles.h"

#include "Win32Text.h"

#include <windows.h>

bool Platform::RenameReplacing(const std::string& fromUtf8, const std::string& toUtf8)
{
    std::wstring from;
    std::wstring to;
    if (!Win32Text::WideFromUtf8(fromUtf8, from) || !Win32Text::WideFromUtf8(toUtf8, to))
    {
        return false;
    }
    // Without the flag an existing target makes the move fail, unlike rename
    // on POSIX. A file that another process holds open without delete
    // sharing cannot be moved: the caller tries again later.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
