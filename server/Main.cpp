#include "AgonesSdk.h"
#include "MetricsEndpoint.h"
#include "Net/NetworkProtocol.h"
#include "Platform/PlatformArguments.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformStop.h"
#include "Relay/NetworkingComponentServer.h"
#include "Relay/ServerSettings.h"
#include "ServerOptions.h"
#include "Util/CommandLine.h"
#include "Util/ProgramSettings.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace
{
int ServerMain(int count, const char* const* arguments)
{
    ServerSettings settings;
    const std::string program = CommandLine::ProgramName(count, arguments, ServerOptions::kProgram);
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
        std::cout << ServerOptions::Usage(program);
        return 0;
    }
    if (outcome == ServerOptions::Outcome::Error)
    {
        Platform::UseParentConsole();
        std::cerr << message << std::endl;
        return 2;
    }
    if (settings.metrics && !MetricsEndpoint::IsBuiltIn())
    {
        Platform::UseParentConsole();
        std::cerr << program << ": metrics are not built into this program" << std::endl;
        return 2;
    }
    Platform::OpenConsole();

    // Before the receive thread starts, so that it inherits the catching.
    if (!Platform::CatchStopRequests())
    {
        Platform::UseParentConsole();
        std::cerr << program << ": cannot catch the stop requests" << std::endl;
        return 1;
    }
    {
        NetworkingComponentServer server(settings);
        // After the stop requests are caught, so that its threads leave them
        // to the main one; before the game port is bound, so that a taken
        // metrics port stops the program before anything plays. Declared
        // after the server: its threads end before the counters go.
        MetricsEndpoint metrics;
        std::string metricsProblem;
        if (settings.metrics && !metrics.Start(server.GetMetrics(), settings.metricsAddress,
                                               settings.MetricsPort(), metricsProblem))
        {
            Platform::UseParentConsole();
            std::cerr << program << ": " << metricsProblem << std::endl;
            return 1;
        }
        // A server that cannot serve (the port is taken, for example) must not
        // look alive: its component has said why, and it ends with a failure.
        if (!server.Init(NetworkProtocol::UDP) ||
            !server.Setup(settings.bindAddress.c_str(), settings.port))
        {
            Platform::UseParentConsole();
            return 1;
        }
        // Bound and receiving: under Agones, now is the time to say Ready.
        // Its calls end before the relay does, so that the orchestrator no
        // longer counts on a server that is stopping.
        AgonesSdk agones;
        std::uint16_t agonesPort = 0;
        std::string problem;
        switch (AgonesSdk::PortFromEnvironment(agonesPort, problem))
        {
        case AgonesSdk::Port::Absent:
            break;
        case AgonesSdk::Port::Malformed:
            std::cerr << "AgonesSdk(): " << problem << ", no SDK calls" << std::endl;
            break;
        case AgonesSdk::Port::Found:
            if (!agones.Start(agonesPort))
            {
                std::cerr << "AgonesSdk(): no thread for the SDK calls" << std::endl;
            }
            break;
        }
        // All the work happens on the receive thread; this one only waits
        // for a stop request, without holding a core. Leaving the scope
        // stops and joins the receive thread, which writes what it still
        // holds, then closes the socket.
        Platform::WaitForStopRequest();
        agones.Stop();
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
