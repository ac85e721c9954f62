/*
 * Runs a recording in the game's window by hanging two callbacks on the game manager. The event
 * filter turns key presses into commands and queues them; the frame task carries them out on the
 * ReplaySession, advances it by the frame's time and rebuilds the HUD's lines. The camera is a
 * game object found again each frame, and its own keys do not pass through the queue. Open comes
 * first, as the rest needs a reader with a recording in it, and BuildArena belongs before the
 * scene is made.
 */
#include "Viewer/ReplayProgram.h"

#include "GameWindow.h"
#include "Input/GameKeys.h"
#include "Input/Key.h"
#include "Input/KeysHelp.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Match/Hud.h"
#include "Objects/Arena.h"
#include "Platform/PlatformConsole.h"
#include "Replay/DemoReader.h"
#include "Util/ProgramSettings.h"
#include "Viewer/ReplaySession.h"
#include "Viewer/ViewerCamera.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/String.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <utility>
#include <vector>

namespace
{
// What a key asks of the session, kept apart from the key so that two keys can share one command.
enum class Command
{
    Pause,
    Faster,
    Slower,
    Back,
    Forward,
    Start,
};

// Read from the window's key events rather than its key state: a short tap
// between two slow frames still counts, and a held key repeats as the system
// repeats it.
bool CommandOf(const sf::Event& event, Command& command)
{
    if (event.type != sf::Event::KeyPressed)
    {
        return false;
    }
    switch (event.key.code)
    {
    case sf::Keyboard::Space:
        command = Command::Pause;
        return true;
    // The keypad's plus, and the main key that carries + on a US layout, which needs no Shift
    // here.
    case sf::Keyboard::Add:
    case sf::Keyboard::Equal:
        command = Command::Faster;
        return true;
    case sf::Keyboard::Subtract:
    case sf::Keyboard::Hyphen:
        command = Command::Slower;
        return true;
    case sf::Keyboard::Left:
        command = Command::Back;
        return true;
    case sf::Keyboard::Right:
        command = Command::Forward;
        return true;
    case sf::Keyboard::Home:
        command = Command::Start;
        return true;
    // Other keys are left alone, among them the camera's brackets and F, which ViewerCamera
    // handles.
    default:
        return false;
    }
}

// The first viewer camera among the game objects, or null when there is none. The frame task asks
// anew each frame and keeps no pointer between frames.
const ViewerCamera* FindViewer()
{
    for (const GameObject* object : GameManager::GetInstance()->GetGameObjects())
    {
        const auto* viewer = dynamic_cast<const ViewerCamera*>(object);
        if (viewer != nullptr)
        {
            return viewer;
        }
    }
    return nullptr;
}
} // namespace

bool ReplayProgram::Open(DemoReader& reader, const std::string& program, const std::string& path)
{
    if (reader.OpenFile(path) == DemoReader::Open::Ok)
    {
        return true;
    }
    Platform::UseParentConsole();
    std::cerr << program << ": " << reader.Problem() << std::endl;
    return false;
}

void ReplayProgram::BuildArena(const DemoReader& reader)
{
    const DemoHeader& header = reader.Header();
    // A header without both sizes leaves the arena as it was.
    if (header.arenaWidth > 0 && header.arenaHeight > 0)
    {
        Arena::Get().Build(static_cast<float>(header.arenaWidth),
                           static_cast<float>(header.arenaHeight));
    }
}

int ReplayProgram::Run(const DemoReader& reader, const std::string& path)
{
    // Nothing is received: a line for each report played would only hide
    // the replay's own lines.
    ProgramSettings quiet = ProgramSettings::Get();
    quiet.quiet = true;
    // The whole settings are copied and put back with one flag changed, so the other options stay
    // in force.
    ProgramSettings::Set(quiet);
    GameManager* gameManager = GameManager::GetInstance();
    sf::RenderWindow* window = *GetGameWindow();
    const std::string name = std::filesystem::u8path(path).filename().u8string();
    if (window != nullptr)
    {
        const std::string title = "Zentrofa - replay of " + name;
        // The name is UTF-8; a plain std::string would be read by the locale and could spoil
        // accented letters.
        window->setTitle(sf::String::fromUtf8(title.begin(), title.end()));
    }
    std::cout << "Replay(Open): Playing " << name << ", " << ReplaySession::Seconds(reader.Length())
              << " long." << std::endl;
    // Said once: the end of what plays is where the file was cut.
    const std::string problem = reader.Problem();
    if (!problem.empty())
    {
        std::cout << "Replay(Open): " << problem << std::endl;
    }

    // The session and the locals below are captured by reference in the callbacks, so they must
    // live until both callbacks are taken off after RunGame.
    ReplaySession session(reader);
    std::vector<Command> commands;
    gameManager->SetEventFilter(
        [&commands](const sf::Event& event)
        {
            // The value is a mere start: CommandOf sets it whenever it returns true.
            Command command = Command::Pause;
            if (!CommandOf(event, command))
            {
                return false;
            }
            commands.push_back(command);
            return true;
        });
    // Empty at first, so the camera's first line is printed as a change.
    std::string following;
    bool started = false;
    std::uint32_t start = 0;
    gameManager->SetFrameTask(
        [&](std::uint32_t frameTime)
        {
            // The help's time counts from the first frame played, not from whatever the frame
            // clock showed before it.
            if (!started)
            {
                started = true;
                start = frameTime;
            }
            // Commands go before Advance, so a jump's remaining events and the new speed take
            // effect in this same frame.
            for (const Command command : commands)
            {
                switch (command)
                {
                case Command::Pause:
                    session.TogglePause();
                    break;
                case Command::Faster:
                    session.Faster();
                    break;
                case Command::Slower:
                    session.Slower();
                    break;
                case Command::Back:
                    // The cast comes before the minus: kStep is unsigned, and negating it as it is
                    // would give 4294962296, a jump to the end instead of 5 s back.
                    session.JumpBy(-static_cast<std::int64_t>(ReplaySession::kStep));
                    break;
                case Command::Forward:
                    session.JumpBy(ReplaySession::kStep);
                    break;
                case Command::Start:
                    session.JumpTo(0);
                    break;
                }
            }
            // Without this the next frame would carry out the same commands again.
            commands.clear();
            session.Advance(gameManager->GetDeltaTime());

            std::vector<std::string> lines = {session.StatusLine()};
            const ViewerCamera* viewer = FindViewer();
            if (viewer != nullptr)
            {
                lines.push_back(viewer->HudLine());
                // Whom the camera follows, for those who read the console.
                if (viewer->HudLine() != following)
                {
                    following = viewer->HudLine();
                    std::cout << "Replay(Camera): " << following << "." << std::endl;
                }
            }
            // H counts when the window has the focus; with no window at all there is no focus to
            // ask for.
            const bool isHelpKeyDown = (window == nullptr || window->hasFocus()) &&
                                       InputsManager::GetInstance()->IsKeyDown(Vorn::Key::H);
            const bool isHelpShown = KeysHelp::IsShown(frameTime - start, isHelpKeyDown);
            // The file's problem shows beside the help and again at the end, where it explains why
            // the recording stops.
            if (!problem.empty() && (isHelpShown || session.IsAtEnd()))
            {
                lines.push_back(problem);
            }
            if (isHelpShown)
            {
                lines.push_back(KeysLine());
            }
            Hud::Get().SetLines(std::move(lines));
        });

    RunGame(GetGameWindow());

    // Both callbacks refer to locals of this function and must be gone before it returns.
    gameManager->SetFrameTask(nullptr);
    gameManager->SetEventFilter(nullptr);
    return 0;
}

// The fixed keys are plain text: a change in CommandOf, in ViewerCamera's keys or in
// ReplaySession::kStep (the "5 s") must be made here too.
std::string ReplayProgram::KeysLine()
{
    const GameKeys& keys = GameKeys::InUse();
    return "Pause Space, speed + -, 5 s Left Right, start Home, players [ ], free camera F, "
           "move " +
           GameKeys::NameOf(keys.up) + " " + GameKeys::NameOf(keys.left) + " " +
           GameKeys::NameOf(keys.down) + " " + GameKeys::NameOf(keys.right) +
           ", scores Tab, help H";
}
