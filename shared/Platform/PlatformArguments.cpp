#include "Platform/PlatformArguments.h"

int Platform::RunWithCommandLine(ProgramBody body, int count, const char* const* arguments)
{
    const std::vector<std::string> words = CommandLineWords(count, arguments);
    std::vector<const char*> pointers;
    pointers.reserve(words.size() + 1);
    for (const std::string& word : words)
    {
        pointers.push_back(word.c_str());
    }
    // As the C runtime hands them: the list ends with a null.
    pointers.push_back(nullptr);
    return body(static_cast<int>(words.size()), pointers.data());
}
