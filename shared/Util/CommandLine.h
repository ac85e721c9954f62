#pragma once

#include <functional>
#include <string>
#include <vector>

// Both programs' way of reading their options: --name value or --name=value,
// flags without a value, and --help answered whatever else the line holds.
class CommandLine
{
public:
    enum class Outcome
    {
        Run,
        Help,
        Error,
    };
    // Takes one option and its value ("" for a flag); false, with the
    // problem said, when the value is not good.
    using OptionHandler = std::function<bool(const std::string& name, const std::string& value,
                                             std::string& problem)>;

    // Reads arguments[1] to arguments[count - 1] in order, handing each known
    // option to take; on Error, problem holds the one thing that is wrong.
    static Outcome Read(int count, const char* const* arguments,
                        const std::vector<std::string>& flags,
                        const std::vector<std::string>& valueOptions, const OptionHandler& take,
                        std::string& problem);

    // The name the program was started by, for its usage and error lines:
    // the last part of arguments[0] without a ".exe", so that an installed
    // copy under another name (zentrofa-server) speaks as that name; the
    // fallback when the system gave none.
    static std::string ProgramName(int count, const char* const* arguments,
                                   const std::string& fallback);
};
