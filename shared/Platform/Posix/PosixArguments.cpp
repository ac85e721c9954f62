/*
 * Copies the given words in order; a null entry becomes an empty word, which keeps the count.
 */
#include "Platform/PlatformArguments.h"

std::vector<std::string> Platform::CommandLineWords(int count, const char* const* arguments)
{
    std::vector<std::string> words;
    for (int index = 0; index < count; ++index)
    {
        words.emplace_back(arguments[index] != nullptr ? arguments[index] : "");
    }
    return words;
}
