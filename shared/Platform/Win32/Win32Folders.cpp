#include "Platform/PlatformFolders.h"

#include "Win32Text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

bool Platform::GetLocalAppDataFolder(std::string& utf8Path)
{
    PWSTR widePath = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &widePath)))
    {
        CoTaskMemFree(widePath);
        return false;
    }
    const bool converted = Win32Text::Utf8FromWide(widePath, utf8Path);
    CoTaskMemFree(widePath);
    return converted;
}
