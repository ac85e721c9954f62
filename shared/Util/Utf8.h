#pragma once

#include <cstddef>
#include <string>

// Reading UTF-8 that came from elsewhere, byte by byte.
namespace Utf8
{
// Length of the well-formed sequence at text[at] (1 for ASCII) and its code
// point; 0 when the bytes there are not one: stray or cut-short bytes,
// overlong forms, surrogates and code points past U+10FFFF.
std::size_t Decode(const std::string& text, std::size_t at, unsigned long& codePoint);

// C0, DEL and C1: a terminal or a text field may act on any of them.
bool IsControl(unsigned long codePoint);
} // namespace Utf8
