/*
 * Turns a program's argument array into handler calls, and works out the name the program was
 * started by. Read goes over the line twice: once for --help alone, then in order, checking each
 * name against the two lists before the handler sees it. The first problem ends the reading, and
 * options handed over before it stay handed over.
 */
#include "Util/CommandLine.h"

#include "Platform/PlatformFolders.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace
{
bool IsOneOf(const std::string& name, const std::vector<std::string>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

CommandLine::Outcome CommandLine::Read(int count, const char* const* arguments,
                                       const std::vector<std::string>& flags,
                                       const std::vector<std::string>& valueOptions,
                                       const OptionHandler& take, std::string& problem)
{
    // A pass of its own, so that --help wins over a mistake standing before it and no option
    // reaches the handler first.
    for (int index = 1; index < count; ++index)
    {
        if (std::string(arguments[index]) == "--help")
        {
            return Outcome::Help;
        }
    }
    for (int index = 1; index < count; ++index)
    {
        std::string name = arguments[index];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        // Only names starting with -- are split, at the first '=': --name=a=b gives the value a=b,
        // and --name= gives an empty value that still counts as given.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (IsOneOf(name, flags))
        {
            if (hasValue)
            {
                problem = "option " + name + " takes no value";
                return Outcome::Error;
            }
        }
        else if (!IsOneOf(name, valueOptions))
        {
            problem = "unknown option '" + std::string(arguments[index]) + "'";
            return Outcome::Error;
        }
        else if (!hasValue)
        {
            if (index + 1 >= count)
            {
                problem = "option " + name + " needs a value";
                return Outcome::Error;
            }
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it again as a name.
            value = arguments[++index];
        }
        if (!take(name, value, problem))
        {
            return Outcome::Error;
        }
    }
    return Outcome::Run;
}

std::string CommandLine::ProgramName(int count, const char* const* arguments,
                                     const std::string& fallback)
{
    if (count < 1 || arguments == nullptr || arguments[0] == nullptr)
    {
        return fallback;
    }
    std::string name = arguments[0];
    // Windows takes either separator; elsewhere a backslash is part of a name.
    const std::size_t separator = name.find_last_of(std::string("/") + Platform::kPathSeparator);
    if (separator != std::string::npos)
    {
        name = name.substr(separator + 1);
    }
    const std::string extension = ".exe";
    // Strictly longer, so that a name that is only ".exe" is left whole.
    if (name.size() > extension.size())
    {
        std::string tail = name.substr(name.size() - extension.size());
        // Compared in lower case, so Server.EXE loses its ending too; the unsigned char parameter
        // keeps tolower defined for bytes above 0x7f.
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char letter)
                       { return static_cast<char>(std::tolower(letter)); });
        if (tail == extension)
        {
            name.resize(name.size() - extension.size());
        }
    }
    // Empty when the path ends in a separator, for example.
    return name.empty() ? fallback : name;
}
