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

// Whether the window got an OpenGL context to draw with. A driver may refuse
// one (wine on a display without GLX, or on a desktop without a display): the
// window still opens, but nothing can be drawn, and every text of every frame
// fails with a line on the error stream. Says nothing when there is a context.
bool CanDrawIn(sf::RenderWindow& window);

// Gives the process a console for its standard output and input.
void OpenConsole(sf::RenderWindow** window);

// The game loop; returns once the window has been closed.
void RunGame(sf::RenderWindow** window);
