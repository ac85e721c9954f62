/*
 * Converts text between UTF-8 and the system's wide form. Each direction asks the system for the
 * needed size first, then converts into a buffer of that size, and leaves the caller's string
 * untouched on failure.
 */
#include "Win32Text.h"

#include <windows.h>

#include <vector>

bool Win32Text::WideFromUtf8(const std::string& utf8, std::wstring& wide)
{
    // The length counts the terminator, as the source length -1 asks.
    const int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (size <= 0)
    {
        return false;
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, buffer.data(), size) !=
        size)
    {
        return false;
    }
    // Assigning from a pointer stops at the terminator, which is counted in size but must not
    // become part of the string.
    wide.assign(buffer.data());
    return true;
}

bool Win32Text::Utf8FromWide(const wchar_t* wide, std::string& utf8)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
    {
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, buffer.data(), size, nullptr, nullptr) != size)
    {
        return false;
    }
    utf8.assign(buffer.data());
    return true;
}
