/*
 * Loads the font file named at build time into the caller's buffer.
 */
#include "Platform/PlatformFont.h"

#include <fstream>
#include <iterator>

#ifndef ZENTROFA_FONT_PATH
#error "ZENTROFA_FONT_PATH must name the client's font file"
#endif

bool Platform::ReadClientFont(std::vector<unsigned char>& bytes)
{
    std::ifstream file(ZENTROFA_FONT_PATH, std::ios::binary);
    if (!file)
    {
        return false;
    }
    // Replaces the buffer's old contents; an empty file counts as failure.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && !bytes.empty();
}
