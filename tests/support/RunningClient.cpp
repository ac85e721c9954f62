/*
 * Launches the client program with a temporary folder for its data and console files, and follows
 * it from outside. Start lists the windows that already bear the title, and PlaceWindow later
 * takes a shown window missing from that list, so Start has to come first. Out, Err and Log read
 * their file afresh on each call, and the two waits poll Out or Log until the text has appeared
 * often enough.
 */
#include "RunningClient.h"

#include "DesktopTools.h"
#include "ProgramPaths.h"
#include "TextSearch.h"

#include <algorithm>
#include <utility>

const std::string RunningClient::kConnectedLogLine =
    "NetworkingComponentServer(): Connected to the server. \n";

RunningClient::RunningClient(std::string name) : name(std::move(name)) {}

bool RunningClient::Start(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& launcher)
{
    // Listed before the program starts: a list taken afterwards could hold the client's own
    // window, which PlaceWindow would then refuse until its timeout.
    windowsBefore = DesktopTools::FindWindows(title);
    // PlaceWindow takes any handle but 0 as found, so one left from an earlier run must go.
    window = 0;
    std::vector<std::string> command = launcher;
    command.push_back(ProgramPaths::ArenaClient());
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The first word, the launcher's or else the client's path, becomes the program. It is erased
    // from the list because TestProcess::Start puts it in argv itself and would otherwise pass it
    // twice.
    const std::string program = command.front();
    command.erase(command.begin());
    // Its own settings folder too: a client's menu saves what it played with.
    return process.Start(program, command,
                         {{"XDG_DATA_HOME", DataFolder()}, {"XDG_CONFIG_HOME", ConfigFolder()}},
                         folder.Path() + "/client.out", folder.Path() + "/client.err");
}

bool RunningClient::StartFor(std::uint16_t serverPort,
                             const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments = {"--server", "127.0.0.1:" + std::to_string(serverPort)};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return Start(arguments);
}

bool RunningClient::PlaceWindow(int x)
{
    const bool found = WaitUntil(
        [&]
        {
            for (sf::WindowHandle candidate : DesktopTools::FindWindows(title))
            {
                if (std::find(windowsBefore.begin(), windowsBefore.end(), candidate) ==
                        windowsBefore.end() &&
                    DesktopTools::IsShown(candidate))
                {
                    // The loop runs on, so of several new windows the last one listed is kept.
                    window = candidate;
                }
            }
            return window != 0;
        },
        kTimeout);
    return found && DesktopTools::MoveWindow(window, x, 0);
}

std::string RunningClient::Stop()
{
    process.Stop();
    // Read after the process was stopped, so that a report written while it exits is included.
    const std::string errors = Err();
    for (const char* mark : {"Sanitizer", "runtime error"})
    {
        if (errors.find(mark) != std::string::npos)
        {
            return name + ": " + errors.substr(0, 2000);
        }
    }
    return "";
}

std::string RunningClient::Out() const
{
    return ReadWholeFile(folder.Path() + "/client.out");
}

std::string RunningClient::Err() const
{
    return ReadWholeFile(folder.Path() + "/client.err");
}

std::string RunningClient::Log() const
{
    return ReadWholeFile(DataFolder() + "/VornWorks/Zentrofa/Client/ThreadsLogs/Thread_0.logs");
}

bool RunningClient::WaitForLog(const std::string& text, int count) const
{
    return WaitUntil([&] { return CountOf(Log(), text) >= count; }, kTimeout);
}

bool RunningClient::WaitForOut(const std::string& text, int count) const
{
    return WaitUntil([&] { return CountOf(Out(), text) >= count; }, kTimeout);
}
