#include "NetworkProtocol.h"
#include "NetworkingComponentServer.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformThread.h"
#include "ProgramSettings.h"
#include "ServerOptions.h"
#include "ServerSettings.h"

#include <iostream>
#include <string>

namespace
{
ProgramSettings ServerProgramSettings()
{
    ProgramSettings settings;
#ifdef _WIN32
    settings.programFolder = "\\VornWorks\\Zentrofa\\Server\\";
#else
    settings.programFolder = "/VornWorks/Zentrofa/Server/";
#endif
    // A client component built here carries the id it is given; the server
    // receives on its own component only.
    settings.perComponentClientID = true;
    settings.handleClientPacket = nullptr;
    return settings;
}

int ServerMain(int count, const char* const* arguments)
{
    ServerSettings settings;
    std::string message;
    const ServerOptions::Outcome outcome =
        ServerOptions::Parse(count, arguments, settings, message);
    // Before anything starts: the receive thread's log reads its bounds when
    // it is made.
    ProgramSettings programSettings = ServerProgramSettings();
    programSettings.logRotation = settings.logRotation;
    ProgramSettings::Set(programSettings);

    Platform::OpenConsole();
    if (outcome == ServerOptions::Outcome::Help)
    {
        std::cout << ServerOptions::Usage();
        return 0;
    }
    if (outcome == ServerOptions::Outcome::Error)
    {
        std::cerr << message << std::endl;
        return 2;
    }

    NetworkingComponentServer server(settings);
    // A server that cannot serve (the port is taken, for example) must not
    // look alive: its component has said why, and it ends with a failure.
    if (!server.Init(NetworkProtocol::UDP) ||
        !server.Setup(settings.bindAddress.c_str(), settings.port))
    {
        return 1;
    }

    // All the work happens on the receive thread until the process is ended
    // from outside; this thread only waits, without holding a core.
    for (;;)
    {
        Platform::SleepMilliseconds(60 * 1000);
    }
}
} // namespace

#ifdef _WIN32
#include <cstdlib>

// The graphical subsystem's entry point; the command line comes from the C
// runtime's copy of it.
struct HINSTANCE__;
int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int)
{
    return ServerMain(__argc, __argv);
}
#else
int main(int argc, char** argv)
{
    return ServerMain(argc, argv);
}
#endif
