#pragma once

#include "Relay/ServerSettings.h"
#include "Util/CommandLine.h"

#include <string>

// The Server program's command line: its options, their checks and the usage
// text.
class ServerOptions
{
public:
    // Help: print Usage() on standard output, exit 0. Error: print the
    // message on standard error, exit 2.
    using Outcome = CommandLine::Outcome;

    // Reads arguments[1] to arguments[count - 1] into settings; on Error,
    // message holds the one line that names what is wrong, and the program
    // by the name it was started by.
    static Outcome Parse(int count, const char* const* arguments, ServerSettings& settings,
                         std::string& message);
    // The program's name is the one it was started by (CommandLine::ProgramName).
    static std::string Usage(const std::string& program = kProgram);
    static constexpr const char* kProgram = "Server";
};
