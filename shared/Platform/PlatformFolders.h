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
} // namespace Platform
