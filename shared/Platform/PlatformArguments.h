#pragma once

#include <string>
#include <vector>

namespace Platform
{
using ProgramBody = int (*)(int count, const char* const* arguments);

// Runs the program's body on its command line as UTF-8 words, its own name
// first, and returns what the body returns. Where the system hands the
// program its words (POSIX), they are the given ones; Windows hands a
// graphical program one line of wide characters, which is read and split
// instead (the given ones may be empty).
int RunWithCommandLine(ProgramBody body, int count, const char* const* arguments);

// The words of the command line, as RunWithCommandLine hands them on; each
// system has its own.
std::vector<std::string> CommandLineWords(int count, const char* const* arguments);
} // namespace Platform
