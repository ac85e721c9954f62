#pragma once

#include <string>

namespace Platform
{
// The value of one of the process's environment variables, as UTF-8; false
// when it is not set.
bool EnvironmentValue(const char* name, std::string& utf8Value);
} // namespace Platform
