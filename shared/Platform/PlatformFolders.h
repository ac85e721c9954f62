#pragma once

#include <string>

namespace Platform
{
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The user's local application-data folder as UTF-8, without a trailing
// separator. False when the system names none.
bool GetLocalAppDataFolder(std::string& utf8Path);

// The folder of the game's settings as UTF-8, without a trailing separator:
// zentrofa in the user's configuration folder, or VornWorks\Zentrofa in the
// roaming application-data folder on Windows. It may not exist yet. False
// when the system names none.
bool GetSettingsFolder(std::string& utf8Path);
} // namespace Platform
