/*
 * Runs the connection menu in a loop until the player enters usable texts or leaves. One pass of
 * Run gives the menu its events, moves a search for games along, then acts on a cancel or a
 * validation, and draws last. Take does the checking: an empty string from it means the settings
 * were written. GameMenu calls Take as well, so both menus accept the same texts.
 */
#include "Menu/ConnectionMenuFlow.h"

#include "Menu/ConnectionMenu.h"
#include "Net/GameFinder.h"
#include "Net/PlayerName.h"
#include "Net/ServerAddress.h"
#include "Platform/PlatformClock.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <string>

namespace
{
// The Enter key types a carriage return into the selected box too.
std::string WithoutReturns(std::string text)
{
    // std::remove only moves the kept characters forward and returns their new end; erase cuts the
    // leftover tail, so "80\r" becomes "80".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

// Checks name, port and address in that order and returns at the first problem. The settings are
// written only after the last check, so a refusal never leaves them half changed.
std::string ConnectionMenuFlow::Take(const ConnectionMenu& menu, ProgramSettings& settings)
{
    const std::string name = WithoutReturns(menu.GetPseudoUtf8());
    const std::string host = WithoutReturns(menu.GetIP());
    const std::string portText = WithoutReturns(menu.GetPort());
    std::string problem;
    // An empty name skips the check and is stored as it is.
    if (!name.empty() && !PlayerName::IsAcceptable(name, problem))
    {
        return "Name " + problem + ".";
    }
    int port = 0;
    if (!ServerAddress::ParsePort(portText, port))
    {
        return "Bad port: type a number from 1 to 65535.";
    }
    std::string address;
    int ignoredPort = 0;
    // The port has a box of its own: a colon in the address box is a mistake.
    const ServerAddress::Outcome outcome = host.find(':') == std::string::npos
                                               ? ServerAddress::Parse(host, address, ignoredPort)
                                               : ServerAddress::Outcome::Malformed;
    if (outcome == ServerAddress::Outcome::Malformed)
    {
        return "Bad address: type an IPv4 address or a host name.";
    }
    if (outcome == ServerAddress::Outcome::NotResolved)
    {
        return "No IPv4 address found for " + host + ".";
    }
    settings.playerName = name;
    settings.serverAddress = address;
    // The text as typed is kept beside the parsed address because Run and GameMenu::Open fill the
    // address box from it.
    settings.serverHost = host;
    settings.serverPort = port;
    return "";
}

ConnectionMenuFlow::Result ConnectionMenuFlow::Run(sf::RenderWindow& window,
                                                   ProgramSettings& settings)
{
    ConnectionMenu menu;
    menu.OfferWatch();
    menu.Fill(settings.playerName, settings.serverHost, std::to_string(settings.serverPort));
    GameFinder finder;
    bool searching = false;
    while (window.isOpen())
    {
        menu.HandleEvents(window);
        const std::uint32_t now = Platform::GetMilliseconds();
        if (menu.TakeSearchRequest())
        {
            // A search that did not start leaves this false, so the finder is not polled.
            searching = finder.Start(now);
            menu.ShowFoundGames({}, searching);
        }
        if (searching)
        {
            finder.Poll(now);
            searching = finder.IsSearching(now);
            // Also reached in the pass where the search ends, so the menu gets the final list
            // together with the ended state.
            menu.ShowFoundGames(finder.Games(), searching);
        }
        // Tested before validation: when both are set in one pass, the menu quits and settings
        // stay untouched.
        if (menu.IsCancelled())
        {
            window.close();
            break;
        }
        if (!window.isOpen())
        {
            break;
        }
        if (menu.IsValidated())
        {
            const std::string problem = Take(menu, settings);
            if (problem.empty())
            {
                // Enter plays as the command line asked (--spectate
                // watches); the watch choice always watches.
                settings.spectate = settings.spectate || menu.IsWatchChosen();
                return Result::Play;
            }
            menu.Refuse(problem);
        }
        menu.Draw(window);
    }
    return Result::Quit;
}
