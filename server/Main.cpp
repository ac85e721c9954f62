#include "NetworkProtocol.h"
#include "NetworkingComponentServer.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformThread.h"
#include "ProgramSettings.h"

namespace
{
ProgramSettings ServerSettings()
{
    ProgramSettings settings;
#ifdef _WIN32
    settings.programFolder = "\\VornWorks\\Zentrofa\\Server\\";
#else
    settings.programFolder = "/VornWorks/Zentrofa/Server/";
#endif
    // Each packet the server sends carries the id of the temporary component
    // that sends it; the server receives on its own component only.
    settings.perComponentClientID = true;
    settings.handleClientPacket = nullptr;
    return settings;
}

int ServerMain()
{
    ProgramSettings::Set(ServerSettings());
    Platform::OpenConsole();

    NetworkingComponentServer server;
    // A server that cannot serve (the port is taken, for example) must not
    // look alive: its component has said why, and it ends with a failure.
    if (!server.Init(NetworkProtocol::UDP) || !server.Setup("127.0.0.1", 15000))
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
// The graphical subsystem's entry point; its arguments are not used.
struct HINSTANCE__;
int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int)
{
    return ServerMain();
}
#else
int main()
{
    return ServerMain();
}
#endif
