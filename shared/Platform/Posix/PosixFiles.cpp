#include "Platform/PlatformFiles.h"

#include <cstdio>

bool Platform::RenameReplacing(const std::string& fromUtf8, const std::string& toUtf8)
{
    // POSIX rename replaces the target atomically: a reader finds either file.
    return std::rename(fromUtf8.c_str(), toUtf8.c_str()) == 0;
}
