/*
 * Shows the connection menu over the running game and turns accepted texts into a request to join.
 * The menu pointer is the open or closed state: Open creates the menu, Close destroys it, and
 * HandleEvent and Draw test it first. HandleEvent stores accepted settings, which TakeJoinRequest
 * hands out once. A search for games advances only in Draw, so Draw has to be called regularly
 * while the menu is open.
 */
#include "Menu/GameMenu.h"

#include "Managers/InputsManager.h"
#include "Menu/ConnectionMenu.h"
#include "Menu/ConnectionMenuFlow.h"
#include "Platform/PlatformClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cstdint>
#include <string>

namespace
{
// Dark enough to read the menu, light enough to see the game go on.
const sf::Color kVeil(0, 0, 0, 215);
} // namespace

// Defined here, like the destructor, because unique_ptr needs the complete ConnectionMenu, which
// the header only declares.
GameMenu::GameMenu() = default;

GameMenu::~GameMenu()
{
    // Lifts the suspension of the game's inputs if the menu is still open.
    Close();
}

bool GameMenu::HandleEvent(const sf::Event& event, const sf::RenderWindow& window)
{
    if (menu == nullptr)
    {
        if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::M)
        {
            Open();
            return true;
        }
        return false;
    }
    // Left unclaimed even while the menu is open, so the caller can still act on the window
    // closing.
    if (event.type == sf::Event::Closed)
    {
        return false;
    }
    // The menu is drawn in window pixels, whatever the camera's view.
    sf::Vector2f pointer;
    if (event.type == sf::Event::MouseButtonPressed)
    {
        pointer = window.mapPixelToCoords(sf::Mouse::getPosition(window), window.getDefaultView());
    }
    menu->HandleEvent(event, pointer);
    if (menu->IsCancelled())
    {
        Close();
        return true;
    }
    if (menu->IsValidated())
    {
        // A copy: Take writes into it, and the settings in use stay as they are until the caller
        // applies the request.
        ProgramSettings settings = ProgramSettings::Get();
        const std::string problem = ConnectionMenuFlow::Take(*menu, settings);
        if (!problem.empty())
        {
            menu->Refuse(problem);
            return true;
        }
        // A later request replaces one not yet taken.
        requested = settings;
        hasJoinRequest = true;
        Close();
    }
    return true;
}

void GameMenu::Draw(sf::RenderWindow& window)
{
    if (menu == nullptr)
    {
        return;
    }
    const std::uint32_t now = Platform::GetMilliseconds();
    if (menu->TakeSearchRequest())
    {
        searching = finder.Start(now);
        menu->ShowFoundGames({}, searching);
    }
    if (searching)
    {
        finder.Poll(now);
        searching = finder.IsSearching(now);
        menu->ShowFoundGames(finder.Games(), searching);
    }
    // Put back at the end, or whatever is drawn next would lose the camera's view.
    const sf::View gameView = window.getView();
    window.setView(window.getDefaultView());
    sf::RectangleShape veil(sf::Vector2f(window.getSize()));
    veil.setFillColor(kVeil);
    window.draw(veil);
    menu->DrawContents(window);
    window.setView(gameView);
}

bool GameMenu::TakeJoinRequest(ProgramSettings& settings)
{
    if (!hasJoinRequest)
    {
        return false;
    }
    hasJoinRequest = false;
    settings = requested;
    return true;
}

void GameMenu::Open()
{
    const ProgramSettings& settings = ProgramSettings::Get();
    menu = std::make_unique<ConnectionMenu>();
    menu->Fill(settings.playerName, settings.serverHost, std::to_string(settings.serverPort));
    InputsManager::GetInstance()->SetSuspended(true);
}

void GameMenu::Close()
{
    // Without this, closing a menu that is not open would resume inputs it never suspended.
    if (menu == nullptr)
    {
        return;
    }
    menu.reset();
    // Otherwise a reopened menu would go on showing the earlier search.
    searching = false;
    InputsManager::GetInstance()->SetSuspended(false);
}
