#pragma once

#include "Net/GameFinder.h"
#include "Util/ProgramSettings.h"

#include <memory>

namespace sf
{
class Event;
class RenderWindow;
} // namespace sf

class ConnectionMenu;

// The connection menu opened over the game with M: filled with the name,
// address and port in use; Enter asks to join the server typed (once the
// texts can be used), Escape closes it. While it is open the game's keys do
// nothing. Main thread only.
class GameMenu
{
public:
    GameMenu();
    ~GameMenu();
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    // Every window event of the game: true when it was the menu's (it is
    // open, or the event opened it). The pointer is read from the window.
    bool HandleEvent(const sf::Event& event, const sf::RenderWindow& window);
    // Over the game, in window pixels; nothing while closed.
    void Draw(sf::RenderWindow& window);
    bool IsOpen() const { return menu != nullptr; }
    // True once per Enter that named a usable server: the settings to join
    // it with (the current ones, with the name, address and port typed).
    bool TakeJoinRequest(ProgramSettings& settings);

private:
    void Open();
    void Close();

    std::unique_ptr<ConnectionMenu> menu;
    // Looks for games when the player asks the menu to; never by itself.
    GameFinder finder;
    bool searching = false;
    bool hasJoinRequest = false;
    ProgramSettings requested;
};
