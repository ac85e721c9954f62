#include "ArenaClientSettings.h"

#include "Net/ClientPacketHandler.h"

ProgramSettings ArenaClientSettings()
{
    ProgramSettings settings;
    settings.programFolder = ProgramSettings::ProgramFolder("Client");
    // The client keeps the first non-zero id it is given for the whole process.
    settings.perComponentClientID = false;
    settings.handleClientPacket = &HandleClientPacket;
    settings.fillReport = &FillPlayerReport;
    settings.handleOwnReport = &HandleOwnReport;
    settings.handleClientIdle = &HandleClientIdle;
    return settings;
}
