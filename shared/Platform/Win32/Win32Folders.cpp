/*
 * Asks the shell for per-user folders and returns their paths as UTF-8. The shell allocates each
 * wide path, so every way out frees it with CoTaskMemFree.
 */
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
        // The shell's contract asks for this on failure too; freeing null does nothing.
        CoTaskMemFree(widePath);
        return false;
    }
    const bool converted = Win32Text::Utf8FromWide(widePath, utf8Path);
    CoTaskMemFree(widePath);
    return converted;
}

bool Platform::GetSettingsFolder(std::string& utf8Path)
{
    // Roaming: a player's settings follow them to another machine of the
    // same domain, where the logs need not.
    PWSTR widePath = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &widePath)))
    {
        CoTaskMemFree(widePath);
        return false;
    }
    std::string base;
    const bool converted = Win32Text::Utf8FromWide(widePath, base);
    CoTaskMemFree(widePath);
    if (!converted)
    {
        return false;
    }
    // The shell's path has no trailing backslash, so one is added. This only composes the name and
    // does not create the folder.
    utf8Path = base + "\\VornWorks\\Zentrofa";
    return true;
}
