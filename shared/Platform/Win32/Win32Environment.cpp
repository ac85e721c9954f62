#include "Platform/PlatformEnvironment.h"

#include "Win32Text.h"

#include <cstdlib>

bool Platform::EnvironmentValue(const char* name, std::string& utf8Value)
{
    // The wide copy of the environment: the narrow one is in the system's
    // code page, which cannot hold every name and value.
    std::wstring wideName;
    if (!Win32Text::WideFromUtf8(name, wideName))
    {
        return false;
    }
    const wchar_t* value = _wgetenv(wideName.c_str());
    return value != nullptr && Win32Text::Utf8FromWide(value, utf8Value);
}
