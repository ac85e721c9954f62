/*
 * Finds the user's data and settings folders from the environment, trying the XDG variable first
 * and a default below HOME second. When neither is an absolute path, the result is false and the
 * caller's string is unchanged.
 */
#include "Platform/PlatformFolders.h"

#include <cstdlib>

namespace
{
bool IsAbsolute(const char* path)
{
    // An empty value fails here as well, so it counts as unset.
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character, so a path of slashes alone stays the root.
    while (path.size() > 1 && path.back() == '/')
    {
        path.pop_back();
    }
    return path;
}
} // namespace

bool Platform::GetLocalAppDataFolder(std::string& utf8Path)
{
    // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome))
    {
        utf8Path = WithoutTrailingSeparators(dataHome);
        return true;
    }
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
    {
        std::string base = WithoutTrailingSeparators(home);
        // A root base is dropped before joining, giving /.local/share rather than //.local/share.
        utf8Path = (base == "/" ? std::string() : base) + "/.local/share";
        return true;
    }
    return false;
}

bool Platform::GetSettingsFolder(std::string& utf8Path)
{
    // The XDG base directory rules, as for the data folder.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(configHome))
    {
        const std::string base = WithoutTrailingSeparators(configHome);
        utf8Path = (base == "/" ? std::string() : base) + "/zentrofa";
        return true;
    }
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
    {
        const std::string base = WithoutTrailingSeparators(home);
        utf8Path = (base == "/" ? std::string() : base) + "/.config/zentrofa";
        return true;
    }
    return false;
}
