#include "ProgramSettings.h"

#include "Platform/PlatformFolders.h"

namespace
{
// One object for the life of the process: Set overwrites it in place, so
// references to its members (MiscUtils::programFolder) stay valid.
ProgramSettings& Current()
{
    static ProgramSettings settings = []
    {
        ProgramSettings server;
        server.programFolder = ProgramSettings::ProgramFolder("Server");
        server.perComponentClientID = true;
        server.handleClientPacket = nullptr;
        return server;
    }();
    return settings;
}
} // namespace

std::string ProgramSettings::ProgramFolder(const std::string& program)
{
    const std::string separator(1, Platform::kPathSeparator);
    return separator + "VornWorks" + separator + "Zentrofa" + separator + program + separator;
}

void ProgramSettings::Set(const ProgramSettings& settings)
{
    Current() = settings;
}

const ProgramSettings& ProgramSettings::Get()
{
    return Current();
}
