#pragma once

#include <string>

// Between the UTF-8 text the programs hold and the wide text of the system's
// calls.
namespace Win32Text
{
// False for text that is not UTF-8.
bool WideFromUtf8(const std::string& utf8, std::wstring& wide);
// False when the system cannot convert it.
bool Utf8FromWide(const wchar_t* wide, std::string& utf8);
} // namespace Win32Text
