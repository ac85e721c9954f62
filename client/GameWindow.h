#pragma once

namespace sf
{
class RenderWindow;
}

// The one game window of the process. It is created once and never released.
sf::RenderWindow** GetGameWindow();

// 1920 by 1080, titled "Zentrofa", at most 60 frames per second. The target
// stays null when no window can be opened (no display).
void CreateGameWindow(sf::RenderWindow** target);

// Gives the process a console for its standard output and input.
void OpenConsole(sf::RenderWindow** window);

// The game loop; returns once the window has been closed.
void RunGame(sf::RenderWindow** window);
