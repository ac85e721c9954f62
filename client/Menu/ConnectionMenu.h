#pragma once

#include <SFML/Config.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/String.hpp>
#include <SFML/System/Vector2.hpp>

#include "Net/GameFinder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sf
{
class Event;
class RenderWindow;
} // namespace sf

// Text-entry screen for a pseudonym, a server address and a port, confirmed
// with Enter. It only edits the three texts; the owner of the window drives it
// once per frame and reads the texts once IsValidated() is true.
class ConnectionMenu
{
public:
    ConnectionMenu();
    // The client's font (ClientFont); this form lets another file be used.
    explicit ConnectionMenu(const std::string& fontPath);

    void HandleEvents(sf::RenderWindow& window);
    // One event, with the pointer's position now, in world coordinates. False
    // when the event asks for the window to close. HandleEvents feeds every
    // event of the window through here; drivers without a window call it
    // themselves.
    bool HandleEvent(const sf::Event& event, const sf::Vector2f& pointer);
    // Clears the window, draws the screen and shows it.
    void Draw(sf::RenderWindow& window);
    // The captions, boxes and texts alone, over whatever the window holds,
    // in its current view.
    void DrawContents(sf::RenderWindow& window);

    // Puts texts into the boxes, the pseudonym as UTF-8 (a name given on the
    // command line may hold what cannot be typed here).
    void Fill(const std::string& pseudoUtf8, const std::string& ip, const std::string& port);
    // What was typed could not be used: the line shows under the boxes and
    // Enter may be pressed again.
    void Refuse(const std::string& problem);

    std::string GetPseudo() const;
    std::string GetPseudoUtf8() const;
    std::string GetIP() const;
    std::string GetPort() const;
    bool IsValidated() const;
    // Escape was pressed: the player leaves without playing.
    bool IsCancelled() const;

    // Shows the choice to watch the game instead of playing ("Watch this
    // game", or F6), which validates as Enter does. Off until asked for.
    void OfferWatch() { isWatchOffered = true; }
    // The last validation was the watch choice, not Enter.
    bool IsWatchChosen() const { return isWatchChosen; }

    // The player asked to look for games on the network ("Find games on
    // this network", or F5) since the last call. The menu never looks by
    // itself: its owner runs the search and shows what it finds.
    bool TakeSearchRequest();
    // The games found so far, one row each under the boxes; a click on a
    // row fills the address and port, a second one on the same row within
    // kDoubleClickMilliseconds plays.
    void ShowFoundGames(const std::vector<FoundGame>& games, bool searching);
    static constexpr std::uint32_t kDoubleClickMilliseconds = 400;
    static constexpr std::size_t kMostRows = 8;

private:
    static void ReportMissingFont();
    // Captions and boxes, once the font is known.
    void SetUp();

    sf::Font font;
    sf::Text pseudoLabel;
    sf::Text ipLabel;
    sf::Text portLabel;
    sf::RectangleShape pseudoBox;
    sf::RectangleShape ipBox;
    sf::RectangleShape portBox;
    sf::String pseudoString;
    sf::String ipString;
    sf::String portString;
    sf::Text problemLine;
    bool isValidated = false;
    bool isCancelled = false;
    bool isPseudoSelected = false;
    bool isIpSelected = false;
    bool isPortSelected = false;

    void HandleText(sf::Uint32 unicode);
    void HandleClick(const sf::Vector2f& point);
    // False when the point is on no row.
    bool HandleRowClick(const sf::Vector2f& point);
    void DrawFoundGames(sf::RenderWindow& window);

    sf::RectangleShape watchButton;
    sf::Text watchLabel;
    bool isWatchOffered = false;
    bool isWatchChosen = false;

    sf::RectangleShape findButton;
    sf::Text findLabel;
    sf::Text searchStatus;
    std::vector<FoundGame> foundGames;
    bool searchRequested = false;
    // The row clicked last and when, for the second click that plays.
    int clickedRow = -1;
    std::uint32_t clickedAt = 0;
};
