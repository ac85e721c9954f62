#pragma once

#include "Match/Match.h"

#include <string>
#include <vector>

namespace sf
{
class RenderWindow;
}

// The scoreboard drawn over the game while Tab is held: one row per player,
// most hits scored first, the local player's row picked out; then the
// spectators, marked as watching.
class ScoreboardView
{
public:
    static void Draw(sf::RenderWindow& window, const std::vector<Match::BoardRow>& rows);
    // The same rows as one console line, for players and tests without eyes
    // on the window.
    static std::string Describe(const std::vector<Match::BoardRow>& rows);
};
