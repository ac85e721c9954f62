#pragma once

#include <string>

namespace sf
{
class RenderWindow;
}
class ConnectionMenu;
struct ProgramSettings;

// The connection menu in front of the game: the boxes start with the name,
// address and port the client was given, and Enter plays with what they hold
// once it can be used, or watches (the menu's Watch choice). A text that
// cannot be used is named on the menu, which stays open.
class ConnectionMenuFlow
{
public:
    enum class Result
    {
        Play, // settings hold the name, address and port typed, and whether to watch
        Quit, // Escape, or the window was closed
    };

    static Result Run(sf::RenderWindow& window, ProgramSettings& settings);
    // Takes the menu's texts into settings when they can be played with;
    // otherwise leaves settings alone and returns the line that says why.
    static std::string Take(const ConnectionMenu& menu, ProgramSettings& settings);
};
