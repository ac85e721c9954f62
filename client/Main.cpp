#include "ArenaClientSettings.h"
#include "ClientOptions.h"
#include "GameWindow.h"
#include "Input/GameKeys.h"
#include "Input/KeysHelp.h"
#include "Logs/LogsManager.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Managers/MainScene.h"
#include "Match/Hud.h"
#include "Menu/ConnectionMenuFlow.h"
#include "Menu/GameMenu.h"
#include "Net/ClientPacketHandler.h"
#include "Net/GameFinder.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/ServerConnection.h"
#include "Platform/PlatformArguments.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformDisplay.h"
#include "Replay/DemoReader.h"
#include "SettingsFile.h"
#include "Util/CommandLine.h"
#include "Util/MiscUtils.h"
#include "Util/ProgramSettings.h"
#include "Viewer/ReplayProgram.h"
#include "Viewer/ViewerCamera.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
// Started from the desktop, the program has no console to say this in: the
// line goes to the client's log too, where the player can find it.
int RefuseWindowWithoutContext(const std::string& program)
{
    const std::string line = program + ": the window got no OpenGL context; nothing can be drawn.";
    LogsManager logs("Thread_0.logs", "ThreadsLogs");
    // Made first when missing: the error stream carries this line alone.
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::u8path(logs.GetDirectoryPath()), error))
    {
        logs.CreateDir();
    }
    logs.Write(line + " \n", true);
    Platform::UseParentConsole();
    std::cerr << line << std::endl;
    return 1;
}

const char* const kNoGamesFound =
    "No games found on this network (UDP ports 15000-15009): is a Server running with --bind "
    "0.0.0.0, and does its firewall let UDP in?";

// --list: asks, waits, prints one line per Server that answered and says
// whether any did. No window, no settings file.
int ListGames(const ProgramSettings& settings)
{
    Platform::UseParentConsole();
    GameFinder finder;
    const std::string server = settings.serverNamed ? settings.serverAddress : "";
    if (!finder.Start(Platform::GetMilliseconds(), settings.listWaitMilliseconds, server,
                      settings.serverPort))
    {
        std::cerr << "GameFinder(Start): Cannot open a UDP socket to ask with." << std::endl;
        return 1;
    }
    for (std::uint32_t now = Platform::GetMilliseconds(); finder.IsSearching(now);
         now = Platform::GetMilliseconds())
    {
        finder.Poll(now, 20);
    }
    const std::vector<FoundGame> games = finder.Games();
    for (const FoundGame& game : games)
    {
        std::cout << game.Line() << "\n";
    }
    std::cout.flush();
    if (games.empty())
    {
        std::cerr << kNoGamesFound << std::endl;
        return 1;
    }
    return 0;
}

int ArenaClientMain(int count, const char* const* arguments)
{
    ProgramSettings settings = ArenaClientSettings();
    const std::string program = CommandLine::ProgramName(count, arguments, ClientOptions::kProgram);
    std::string message;
    std::set<std::string> given;
    const ClientOptions::Outcome outcome =
        ClientOptions::Parse(count, arguments, settings, message, &given);
    // The saved settings stand in for the options not given; --list asks
    // the networks, or the Server named on its command line, and nothing
    // saved changes that.
    const std::string settingsPath = settings.noSettings ? "" : SettingsFile::DefaultPath();
    if (outcome == ClientOptions::Outcome::Run && !settings.listGames && !settingsPath.empty())
    {
        SettingsFile::Apply(SettingsFile::Read(settingsPath, std::cerr), settingsPath, given,
                            settings, std::cerr);
    }
    ProgramSettings::Set(settings);
    // A command line that is asked about or wrong is answered before any
    // window opens.
    if (outcome != ClientOptions::Outcome::Run)
    {
        Platform::UseParentConsole();
        if (outcome == ClientOptions::Outcome::Help)
        {
            std::cout << ClientOptions::Usage(program);
            return 0;
        }
        std::cerr << message << std::endl;
        return 2;
    }
    if (settings.listGames)
    {
        return ListGames(settings);
    }
    // Where the layout puts the places' keys is asked once, before the
    // first poll.
    GameKeys::Use(settings.keysByPosition ? GameKeys::ByPosition() : GameKeys::ByLetter());
    // A recording that cannot play is said before any window opens.
    const bool isReplay = !settings.replayFile.empty();
    DemoReader recording;
    if (isReplay && !ReplayProgram::Open(recording, program, settings.replayFile))
    {
        return 1;
    }

    if (Platform::CanOpenWindow() && !Platform::CanHaveOpenGL())
    {
        return RefuseWindowWithoutContext(program);
    }
    CreateGameWindow(GetGameWindow());
    OpenConsole(GetGameWindow());
    // Run blind, the game would write a failure line for every frame.
    if (*GetGameWindow() != nullptr && !CanDrawIn(**GetGameWindow()))
    {
        return RefuseWindowWithoutContext(program);
    }
    if (settings.showMenu && !isReplay)
    {
        sf::RenderWindow* window = *GetGameWindow();
        if (window == nullptr)
        {
            Platform::UseParentConsole();
            std::cerr << program << ": the connection menu needs a window." << std::endl;
            return 1;
        }
        if (ConnectionMenuFlow::Run(*window, settings) == ConnectionMenuFlow::Result::Quit)
        {
            return 0;
        }
        // Nothing has started yet that reads the settings.
        ProgramSettings::Set(settings);
        if (!settingsPath.empty())
        {
            SettingsFile::Write(settingsPath, settings, std::cerr);
        }
    }
    if (isReplay)
    {
        ReplayProgram::BuildArena(recording);
    }
    GameManager* gameManager = GameManager::GetInstance();
    if (!gameManager->Init())
    {
        Platform::UseParentConsole();
        std::cerr << program << ": the game cannot start without its window." << std::endl;
        return 1;
    }
    if (isReplay)
    {
        return ReplayProgram::Run(recording, settings.replayFile);
    }

    // Greets, and receives on the greeting's socket: the server answers to
    // the address the greeting came from. Without a socket the component
    // says why and the game runs on without a server.
    std::unique_ptr<ServerConnection> connection = std::make_unique<ServerConnection>();
    connection->SetName(ProgramSettings::Get().playerName);
    connection->SetSpectating(ProgramSettings::Get().spectate);
    const MainScene* scene = dynamic_cast<const MainScene*>(gameManager->GetScene());
    ViewerCamera* viewer = scene != nullptr ? scene->GetViewerCamera() : nullptr;
    if (viewer != nullptr)
    {
        connection->SetCamera(viewer->GetCameraPosition());
    }
    connection->Open(MiscUtils::GenerateRandomNumber(), ProgramSettings::Get().serverAddress,
                     ProgramSettings::Get().serverPort, Platform::GetMilliseconds());

    GameMenu menu;
    sf::RenderWindow* window = *GetGameWindow();
    gameManager->SetEventFilter([&menu, window](const sf::Event& event)
                                { return menu.HandleEvent(event, *window); });
    gameManager->SetTopLayer([&menu](sf::RenderWindow& target) { menu.Draw(target); });
    // Where this match began: the help line shows for its first seconds.
    std::uint32_t matchStart = Platform::GetMilliseconds();
    int exitCode = 0;
    gameManager->SetFrameTask(
        [&connection, &menu, &matchStart, &settingsPath, &exitCode, viewer,
         window](std::uint32_t frameTime)
        {
            ProgramSettings joined = ProgramSettings::Get();
            if (menu.TakeJoinRequest(joined))
            {
                // Leaves as closing the window does, then joins afresh:
                // another player, as far as any server can tell.
                connection->Close();
                connection.reset();
                ForgetMatch();
                // Nothing that reads the settings runs now: the receive
                // thread has stopped.
                ProgramSettings::Set(joined);
                if (!settingsPath.empty())
                {
                    SettingsFile::Write(settingsPath, joined, std::cerr);
                }
                NetworkingComponentClient::clientID.store(0);
                connection = std::make_unique<ServerConnection>();
                connection->SetName(joined.playerName);
                connection->SetSpectating(joined.spectate);
                connection->Open(MiscUtils::GenerateRandomNumber(), joined.serverAddress,
                                 joined.serverPort, frameTime);
                matchStart = frameTime;
            }
            if (viewer != nullptr)
            {
                connection->SetCamera(viewer->GetCameraPosition());
            }
            connection->Tick(frameTime);
            // Taken as a player: that server now holds a place, which the
            // goodbye gives back.
            if (connection->IsRefusedAsSpectator())
            {
                std::cerr << "This Server does not take spectators." << std::endl;
                connection->Close();
                exitCode = 1;
                if (window != nullptr)
                {
                    window->close();
                }
                return;
            }
            std::vector<std::string> lines = connection->StatusLines();
            if (viewer != nullptr)
            {
                lines.push_back(viewer->HudLine());
            }
            const bool isHelpKeyDown = window != nullptr && window->hasFocus() &&
                                       InputsManager::GetInstance()->IsKeyDown(Vorn::Key::H);
            if (KeysHelp::IsShown(frameTime - matchStart, isHelpKeyDown))
            {
                lines.push_back(viewer != nullptr ? ViewerCamera::KeysLine()
                                                  : KeysHelp::Line(GameKeys::InUse()));
            }
            Hud::Get().SetLines(std::move(lines));
        });

    RunGame(GetGameWindow());

    gameManager->SetFrameTask(nullptr);
    gameManager->SetEventFilter(nullptr);
    gameManager->SetTopLayer(nullptr);
    // The goodbye leaves before the receive thread stops.
    connection->Close();
    return exitCode;
}
} // namespace

#ifdef _WIN32
// The graphical subsystem's entry point: the game's window is the program's
// face, and its console is opened beside it. The command line is read from
// the system's wide-character copy, so that names outside the ANSI code page
// arrive whole.
struct HINSTANCE__;
int __stdcall WinMain(HINSTANCE__*, HINSTANCE__*, char*, int)
{
    return Platform::RunWithCommandLine(&ArenaClientMain, 0, nullptr);
}
#else
int main(int argc, char** argv)
{
    return Platform::RunWithCommandLine(&ArenaClientMain, argc, argv);
}
#endif
