#pragma once

#include "Util/CommandLine.h"
#include "Util/ProgramSettings.h"

#include <set>
#include <string>

// The ArenaClient program's command line: its options, their checks and the
// usage text.
class ClientOptions
{
public:
    // Help: print Usage() on standard output, exit 0. Error: print the
    // message on standard error, exit 2.
    using Outcome = CommandLine::Outcome;

    // Reads arguments[1] to arguments[count - 1] into settings; on Error,
    // message holds the one line that names what is wrong.
    // The names of the options given, each once, go to given when asked for.
    static Outcome Parse(int count, const char* const* arguments, ProgramSettings& settings,
                         std::string& message, std::set<std::string>* given = nullptr);
    // The program's name is the one it was started by (CommandLine::ProgramName).
    static std::string Usage(const std::string& program = kProgram);
    static constexpr const char* kProgram = "ArenaClient";
};
