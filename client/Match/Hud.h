#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sf
{
class RenderWindow;
}

// The few lines in the window's top-right corner that say where the game
// stands: the server and how well it answers, or that it does not. Whoever
// knows sets the lines, once a frame; the scene draws them over the game.
// Main thread only.
class Hud
{
public:
    static Hud& Get();

    void SetLines(std::vector<std::string> newLines) { lines = std::move(newLines); }
    const std::vector<std::string>& GetLines() const { return lines; }
    // In window pixels, right-aligned, on a dark panel; nothing without lines.
    void Draw(sf::RenderWindow& window) const;

private:
    Hud() = default;

    std::vector<std::string> lines;
};
