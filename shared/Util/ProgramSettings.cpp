#include "Util/ProgramSettings.h"

#include "Platform/PlatformFolders.h"

namespace
{
// One object for the life of the process: Set overwrites it in place, so
// references to its members (MiscUtils::programFolder) stay valid.
ProgramSettings& Current()
{
    static ProgramSettings settings = ProgramSettings::ForServer();
    return settings;
}
} // namespace

std::string ProgramSettings::ProgramFolder(const std::string& program)
{
    const std::string separator(1, Platform::kPathSeparator);
    return separator + "VornWorks" + separator + "Zentrofa" + separator + program + separator;
}

ProgramSettings ProgramSettings::ForServer()
{
    ProgramSettings server;
    server.programFolder = ProgramFolder("Server");
    return server;
}

void ProgramSettings::Set(const ProgramSettings& settings)
{
    Current() = settings;
}

const ProgramSettings& ProgramSettings::Get()
{
    return Current();
}
