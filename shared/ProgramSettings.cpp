#include "ProgramSettings.h"

namespace
{
// One object for the life of the process: Set overwrites it in place, so
// references to its members (MiscUtils::programFolder) stay valid.
ProgramSettings& Current()
{
    static ProgramSettings settings = []
    {
        ProgramSettings server;
#ifdef _WIN32
        server.programFolder = "\\VornWorks\\Zentrofa\\Server\\";
#else
        server.programFolder = "/VornWorks/Zentrofa/Server/";
#endif
        server.perComponentClientID = true;
        server.handleClientPacket = nullptr;
        return server;
    }();
    return settings;
}
} // namespace

void ProgramSettings::Set(const ProgramSettings& settings)
{
    Current() = settings;
}

const ProgramSettings& ProgramSettings::Get()
{
    return Current();
}
