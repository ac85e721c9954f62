#include "ArenaClientSettings.h"

#include "ClientPacketHandler.h"

ProgramSettings ArenaClientSettings()
{
    ProgramSettings settings;
#ifdef _WIN32
    settings.programFolder = "\\VornWorks\\Zentrofa\\Client\\";
#else
    settings.programFolder = "/VornWorks/Zentrofa/Client/";
#endif
    // The client keeps the first non-zero id it is given for the whole process.
    settings.perComponentClientID = false;
    settings.handleClientPacket = &HandleClientPacket;
    return settings;
}
