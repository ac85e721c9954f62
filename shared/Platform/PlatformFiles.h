#pragma once

#include <string>

namespace Platform
{
// The device that takes whatever is written to it and keeps nothing.
#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// Renames a file, replacing whatever the new name held, in one step where the
// system allows it. Both paths are UTF-8. False when nothing was renamed (the
// file is missing, or the system refused).
bool RenameReplacing(const std::string& fromUtf8, const std::string& toUtf8);
} // namespace Platform
