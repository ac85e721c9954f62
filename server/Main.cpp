#include "NetworkProtocol.h"
#include "NetworkingComponentServer.h"
#include "Platform/PlatformArguments.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformStop.h"
#include "ProgramSettings.h"
#include "ServerOptions.h"
#include "ServerSettings.h"

#include <iostream>
#include <string>

namespace
{
int ServerMain(int count, const char* const* arguments)
{
    ServerSettings settings;
    std::string message;
    const ServerOptions::Outcome outcome =
        ServerOptions::Parse(count, arguments, settings, message);
    // Before anything starts: the receive thread's log reads its bounds when
    // it is made.
    ProgramSettings programSettings = ProgramSettings::ForServer();
    programSettings.logRotation = settings.logRotation;
    ProgramSettings::Set(programSettings);

    if (outcome == ServerOptions::Outcome::Help)
    {
        Platform::UseParentConsole();
        std::cout << ServerOptions::Usage();
        return 0;
    }
    if (outcome == ServerOptions::Outcome::Error)
    {
        Platform::UseParentConsole();
        std::cerr << message << std::endl;
        return 2;
    }
    Platform::OpenConsole();

    // Before the receive thread starts, so that it inherits the catching.
    if (!Platform::CatchStopRequests())
    {
        Platform::UseParentConsole();
        std::cerr << "Server: cannot catch the stop requests" << std::endl;
        return 1;
    }
    {
        NetworkingComponentServer server(settings);
        // A server that cannot serve (the port is taken, for example) must not
        // look alive: its component has said why, and it ends with a failure.
        if (!server.Init(NetworkProtocol::UDP) ||
            !server.Setup(settings.bindAddress.c_str(), settings.port))
        {
            Platform::UseParentConsole();
            return 1;
        }
        // All the work happens on the receive thread; this one only waits
        // for a stop request, without holding a core. Leaving the scope
        // stops and joins the receive thread, which writes what it still
        // holds, then closes the socket.
        Platform::WaitForStopRequest();
    }
    std::cout.flush();
    return 0;
}
} // namespace

#ifdef _WIN32
// The graphical subsystem's entry point: no console of its own, which the
// program opens once it knows it will run. The command line is read from the
// system's wide-character copy.
struct HINSTANCE__;
int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int)
{
    return Platform::RunWithCommandLine(&ServerMain, 0, nullptr);
}
#else
int main(int argc, char** argv)
{
    return Platform::RunWithCommandLine(&ServerMain, argc, argv);
}
#endif
