#include "GameWindow.h"

#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformDisplay.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Texture.hpp>

namespace
{
sf::RenderWindow* gameWindow = nullptr;
}

sf::RenderWindow** GetGameWindow()
{
    return &gameWindow;
}

void CreateGameWindow(sf::RenderWindow** target)
{
    // The windowing library ends the process when there is no display to
    // open a window on; without one the pointer stays null instead.
    if (!Platform::CanOpenWindow())
    {
        return;
    }
    const sf::ContextSettings settings(0, 0, 6, 1, 1, sf::ContextSettings::Default, false);
    *target = NewZeroed<sf::RenderWindow>(sf::VideoMode(1920, 1080, 32), sf::String("Zentrofa"),
                                          sf::Style::Default, settings);
    if (*target != nullptr)
    {
        (*target)->setFramerateLimit(60);
    }
}

bool CanDrawIn(sf::RenderWindow& window)
{
    // The largest texture is asked of the window's context once and kept: a
    // context that answers nothing leaves it at 0, and no text can be drawn.
    return window.setActive(true) && sf::Texture::getMaximumSize() > 0;
}

void OpenConsole(sf::RenderWindow**)
{
    Platform::OpenConsole();
}

void RunGame(sf::RenderWindow**)
{
    GameManager::GetInstance()->Run();
}
