#include "Platform/PlatformFiles.h"

#include <windows.h>

#include <vector>

namespace
{
// The wide form the system's file functions take; false for text that is not
// UTF-8.
bool ToWide(const std::string& utf8, std::wstring& wide)
{
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (size <= 0)
    {
        return false;
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, buffer.data(), size) !=
        size)
    {
        return false;
    }
    wide.assign(buffer.data());
    return true;
}
} // namespace

bool Platform::RenameReplacing(const std::string& fromUtf8, const std::string& toUtf8)
{
    std::wstring from;
    std::wstring to;
    if (!ToWide(fromUtf8, from) || !ToWide(toUtf8, to))
    {
        return false;
    }
    // Without the flag an existing target makes the move fail, unlike rename
    // on POSIX. A file that another process holds open without delete
    // sharing cannot be moved: the caller tries again later.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
