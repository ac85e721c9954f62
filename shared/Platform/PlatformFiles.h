#pragma once

#include <string>

namespace Platform
{
// Renames a file, replacing whatever the new name held, in one step where the
// system allows it. Both paths are UTF-8. False when nothing was renamed (the
// file is missing, or the system refused).
bool RenameReplacing(const std::string& fromUtf8, const std::string& toUtf8);
} // namespace Platform
