/*
 * Tells unset from empty: an unset variable returns false and leaves utf8Value untouched.
 */
#include "Platform/PlatformEnvironment.h"

#include <cstdlib>

bool Platform::EnvironmentValue(const char* name, std::string& utf8Value)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
    {
        return false;
    }
    utf8Value = value;
    return true;
}
