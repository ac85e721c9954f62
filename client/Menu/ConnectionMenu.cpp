/*
 * Turns window events into three editable texts and a few flags that the owner polls. HandleEvents
 * passes events to HandleEvent, which sends characters to the selected box and clicks to the
 * buttons, the rows of found games or the boxes. Enter, F6, the watch button and a double click on
 * a row set the validated flag, which stays set until Refuse clears it. Searching runs the other
 * way round: the menu raises a request, the owner takes it and hands the results back through
 * ShowFoundGames.
 */
#include "Menu/ConnectionMenu.h"

#include "Engine/ClientFont.h"
#include "Platform/PlatformClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <SFML/System/Utf.hpp>

#include <iostream>
#include <iterator>
#include <locale>

namespace
{
// Backspace arrives as an entered character, not only as a key press, so HandleText looks for this
// code.
const sf::Uint32 backspaceCode = 8;
// Characters from this code up are dropped when typed; Fill can still put them into a box.
const sf::Uint32 firstNonAsciiCode = 128;
const unsigned int captionCharacterSize = 24;
const unsigned int inputCharacterSize = 30;
const sf::Vector2f boxSize(200.f, 30.f);
// Under the boxes and the line that says what is wrong: the button, then
// one row per game found.
const sf::Vector2f findButtonPosition(100.f, 460.f);
const sf::Vector2f findButtonSize(380.f, 34.f);
// Beside the port's box, apart from the search and its rows.
const sf::Vector2f watchButtonPosition(450.f, 298.f);
const sf::Vector2f watchButtonSize(300.f, 34.f);
const float firstRowTop = 510.f;
const float rowHeight = 36.f;
const sf::Vector2f rowSize(1000.f, 32.f);
const unsigned int listCharacterSize = 22;
const sf::Color rowColour(60, 60, 60);
const sf::Color clickedRowColour(40, 80, 160);

// Both drawing and click testing take their rectangle from here, so they cannot drift apart. Row 2
// starts at 510 + 36 * 2 = 582 and is 32 high; the 4 units left before row 3 belong to no row.
sf::FloatRect RowBounds(std::size_t row)
{
    return sf::FloatRect(findButtonPosition.x, firstRowTop + rowHeight * static_cast<float>(row),
                         rowSize.x, rowSize.y);
}

// Left and top edges inclusive, right and bottom exclusive, so that two boxes
// sharing an edge could never both claim a click.
bool BoxContains(const sf::RectangleShape& box, const sf::Vector2f& point)
{
    // Global bounds include the outline: the find button, 380 wide at x 100 with an outline of 1,
    // answers from 99 up to 481.
    const sf::FloatRect bounds = box.getGlobalBounds();
    return bounds.left <= point.x && point.x < bounds.left + bounds.width &&
           bounds.top <= point.y && point.y < bounds.top + bounds.height;
}

void SetUpCaption(sf::Text& caption, const sf::Font& font, const char* text,
                  const sf::Vector2f& position)
{
    // sf::Text keeps a pointer to the font, not a copy, so the font passed here must live as long
    // as the caption.
    caption.setFont(font);
    caption.setString(sf::String(text, std::locale()));
    caption.setCharacterSize(captionCharacterSize);
    caption.setFillColor(sf::Color::White);
    caption.setPosition(position);
}

void SetUpBox(sf::RectangleShape& box, const sf::Vector2f& position)
{
    box.setSize(boxSize);
    box.setFillColor(sf::Color::White);
    box.setPosition(position);
}

// A line's text stands centred in its box by the font's own measures, not by
// what it happens to hold: from the top of its capitals to the foot of its
// descenders. SFML puts a text's baseline one character size below the
// position it is given.
float CentredTextTop(const sf::Font& font, const sf::RectangleShape& box)
{
    // Glyph bounds are measured from the baseline with y pointing down, so the top of a capital is
    // negative and its sign is turned to get a height.
    const float capitalTop = -font.getGlyph(U'H', inputCharacterSize, false).bounds.top;
    const sf::FloatRect descender = font.getGlyph(U'g', inputCharacterSize, false).bounds;
    const float descenderFoot = descender.top + descender.height;
    const float span = capitalTop + descenderFoot;
    // With capitals 22 high and descenders 6 deep, the span is 28. A box 30 high at y 100 then
    // puts the baseline at 100 + 1 + 22 = 123, and the position returned is 123 - 30 = 93.
    const float baseline = box.getPosition().y + (box.getSize().y - span) / 2.f + capitalTop;
    return baseline - static_cast<float>(inputCharacterSize);
}

void DrawInput(sf::RenderWindow& window, const sf::String& typed, const sf::Font& font,
               const sf::RectangleShape& box)
{
    sf::Text input(typed, font, inputCharacterSize);
    input.setFillColor(sf::Color::Black);
    input.setPosition(box.getPosition().x + 10.f, CentredTextTop(font, box));
    window.draw(input);
}
} // namespace

ConnectionMenu::ConnectionMenu()
{
    const sf::Font* shared = ClientFont::Get();
    if (shared != nullptr)
    {
        // Shares the loaded face: nothing is read twice.
        font = *shared;
    }
    else
    {
        ReportMissingFont();
    }
    SetUp();
}

// SetUp runs even when loading fails, so the boxes, buttons and keys work without a font.
ConnectionMenu::ConnectionMenu(const std::string& fontPath)
{
    if (!font.loadFromFile(fontPath))
    {
        ReportMissingFont();
    }
    SetUp();
}

void ConnectionMenu::ReportMissingFont()
{
    // The menu stays usable; its texts are simply invisible.
    std::cerr << "Erreur de chargement de la police!" << std::endl;
}

void ConnectionMenu::SetUp()
{
    SetUpCaption(pseudoLabel, font, "Pseudo: ", sf::Vector2f(100.f, 100.f));
    SetUpCaption(ipLabel, font, "IP: ", sf::Vector2f(100.f, 200.f));
    SetUpCaption(portLabel, font, "Port: ", sf::Vector2f(100.f, 300.f));

    SetUpCaption(problemLine, font, "", sf::Vector2f(100.f, 400.f));
    // Has to follow SetUpCaption, which makes every caption white; the smaller character sizes
    // further down follow their captions for the same reason.
    problemLine.setFillColor(sf::Color(255, 96, 96));

    SetUpBox(pseudoBox, sf::Vector2f(200.f, 100.f));
    SetUpBox(ipBox, sf::Vector2f(200.f, 200.f));
    SetUpBox(portBox, sf::Vector2f(200.f, 300.f));

    findButton.setSize(findButtonSize);
    findButton.setPosition(findButtonPosition);
    findButton.setFillColor(sf::Color(30, 30, 30));
    findButton.setOutlineColor(sf::Color::White);
    findButton.setOutlineThickness(1.f);
    SetUpCaption(findLabel, font, "Find games on this network (F5)",
                 findButtonPosition + sf::Vector2f(10.f, 3.f));
    findLabel.setCharacterSize(listCharacterSize);
    SetUpCaption(searchStatus, font, "", findButtonPosition + sf::Vector2f(400.f, 3.f));
    searchStatus.setCharacterSize(listCharacterSize);

    watchButton.setSize(watchButtonSize);
    watchButton.setPosition(watchButtonPosition);
    watchButton.setFillColor(sf::Color(30, 30, 30));
    watchButton.setOutlineColor(sf::Color::White);
    watchButton.setOutlineThickness(1.f);
    SetUpCaption(watchLabel, font, "Watch this game (F6)",
                 watchButtonPosition + sf::Vector2f(10.f, 3.f));
    watchLabel.setCharacterSize(listCharacterSize);
}

void ConnectionMenu::HandleEvents(sf::RenderWindow& window)
{
    sf::Event event;
    while (window.pollEvent(event))
    {
        // The pointer as it is now, not where the event says, mapped through
        // the current view, so that the boxes keep working when the view is
        // scrolled or zoomed.
        sf::Vector2f pointer;
        if (event.type == sf::Event::MouseButtonPressed)
        {
            // Only a mouse press needs the position; for other events the pointer stays at the
            // origin and HandleEvent does not read it.
            pointer = window.mapPixelToCoords(sf::Mouse::getPosition(window));
        }
        if (!HandleEvent(event, pointer))
        {
            window.close();
        }
    }
}

// Escape does not return false: it only raises the cancelled flag, and what happens to the window
// is then up to the owner. False is kept for the window's own close request.
bool ConnectionMenu::HandleEvent(const sf::Event& event, const sf::Vector2f& pointer)
{
    if (event.type == sf::Event::Closed)
    {
        return false;
    }
    if (event.type == sf::Event::TextEntered)
    {
        if (event.text.unicode < firstNonAsciiCode)
        {
            HandleText(event.text.unicode);
        }
    }
    else if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Escape)
    {
        isCancelled = true;
    }
    else if (event.type == sf::Event::MouseButtonPressed)
    {
        HandleClick(pointer);
    }
    else if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Enter)
    {
        isValidated = true;
        // Clears an earlier watch choice: after F6 and a refusal, pressing Enter must mean
        // playing, not watching.
        isWatchChosen = false;
    }
    else if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::F6 &&
             isWatchOffered)
    {
        isValidated = true;
        isWatchChosen = true;
    }
    else if (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::F5)
    {
        searchRequested = true;
    }
    return true;
}

// Edits the box selected by the last click. No box is selected at the start, so characters typed
// before the first click on a box go nowhere.
void ConnectionMenu::HandleText(sf::Uint32 unicode)
{
    sf::String* target = nullptr;
    if (isPseudoSelected)
    {
        target = &pseudoString;
    }
    else if (isIpSelected)
    {
        target = &ipString;
    }
    else if (isPortSelected)
    {
        target = &portString;
    }
    if (target == nullptr)
    {
        return;
    }

    if (unicode == backspaceCode)
    {
        // On an empty text the size minus one would wrap round to a huge index, so the erase must
        // not be reached.
        if (!target->isEmpty())
        {
            // sf::String holds one UTF-32 code point per element, so an accented letter put in by
            // Fill goes in a single step.
            target->erase(target->getSize() - 1, 1);
        }
        return;
    }
    *target += unicode;
}

// The first target that contains the point takes the click: watch button, find button, rows, then
// boxes. A click that hits nothing leaves the selection as it was. Each box branch sets all three
// flags, which keeps at most one of them true.
void ConnectionMenu::HandleClick(const sf::Vector2f& point)
{
    if (isWatchOffered && BoxContains(watchButton, point))
    {
        isValidated = true;
        isWatchChosen = true;
        return;
    }
    if (BoxContains(findButton, point))
    {
        searchRequested = true;
        return;
    }
    if (HandleRowClick(point))
    {
        return;
    }
    if (BoxContains(pseudoBox, point))
    {
        isPseudoSelected = true;
        isIpSelected = false;
        isPortSelected = false;
    }
    else if (BoxContains(ipBox, point))
    {
        isPseudoSelected = false;
        isIpSelected = true;
        isPortSelected = false;
    }
    else if (BoxContains(portBox, point))
    {
        isPseudoSelected = false;
        isIpSelected = false;
        isPortSelected = true;
    }
}

bool ConnectionMenu::HandleRowClick(const sf::Vector2f& point)
{
    // The same two limits as in DrawFoundGames: a game beyond kMostRows is not drawn and so must
    // not be clickable.
    for (std::size_t row = 0; row < foundGames.size() && row < kMostRows; ++row)
    {
        const sf::FloatRect bounds = RowBounds(row);
        if (!(bounds.left <= point.x && point.x < bounds.left + bounds.width &&
              bounds.top <= point.y && point.y < bounds.top + bounds.height))
        {
            continue;
        }
        const std::uint32_t now = Platform::GetMilliseconds();
        const FoundGame& game = foundGames[row];
        // The first click already fills both texts, replacing what was typed, so Enter can confirm
        // the game without a second click.
        ipString = sf::String(game.host);
        portString = sf::String(std::to_string(game.port));
        // The unsigned difference stays right when the millisecond counter wraps: a click at
        // 4294967200 and one at 100 are 196 apart, within the 400 allowed.
        if (clickedRow == static_cast<int>(row) && now - clickedAt <= kDoubleClickMilliseconds)
        {
            isValidated = true;
            isWatchChosen = false;
            // Forgetting the row makes a third quick click count as a first one again, so it
            // cannot validate by itself after a refusal.
            clickedRow = -1;
            return true;
        }
        clickedRow = static_cast<int>(row);
        clickedAt = now;
        return true;
    }
    return false;
}

// Reading clears the request, so several presses between two calls start one search.
bool ConnectionMenu::TakeSearchRequest()
{
    const bool requested = searchRequested;
    searchRequested = false;
    return requested;
}

void ConnectionMenu::ShowFoundGames(const std::vector<FoundGame>& games, bool searching)
{
    // Faster games found later go above: the clicked game keeps its mark
    // where it moves, so that a second click on another game does not play.
    int stillThere = -1;
    // The comparison needs the old list, so it must run before foundGames is replaced. The test on
    // clickedRow also keeps -1 from being used as an index.
    for (std::size_t row = 0; clickedRow >= 0 && row < games.size(); ++row)
    {
        const FoundGame& clicked = foundGames[static_cast<std::size_t>(clickedRow)];
        if (games[row].host == clicked.host && games[row].port == clicked.port)
        {
            stillThere = static_cast<int>(row);
        }
    }
    // Follows the game by host and port: if it was row 0 and a new game is put above it, the mark
    // moves to 1 and a click on row 0 counts as a first click. A game missing from the new list
    // loses the mark. clickedAt is untouched, so the double-click time keeps running across
    // updates.
    clickedRow = stillThere;
    foundGames = games;
    if (searching)
    {
        // Shown while the search runs, even if some games are already listed; the count appears
        // once it has ended.
        searchStatus.setString("Looking for games...");
    }
    else if (games.empty())
    {
        searchStatus.setString("No games found (UDP ports 15000-15009).");
    }
    else
    {
        // Counts every game found, also those past the rows drawn: twelve games read "12 games"
        // above eight rows.
        searchStatus.setString(std::to_string(games.size()) +
                               (games.size() == 1 ? " game" : " games") +
                               ": click to fill in, twice to join.");
    }
}

void ConnectionMenu::DrawFoundGames(sf::RenderWindow& window)
{
    window.draw(findButton);
    window.draw(findLabel);
    window.draw(searchStatus);
    for (std::size_t row = 0; row < foundGames.size() && row < kMostRows; ++row)
    {
        const sf::FloatRect bounds = RowBounds(row);
        sf::RectangleShape background(rowSize);
        background.setPosition(bounds.left, bounds.top);
        background.setFillColor(clickedRow == static_cast<int>(row) ? clickedRowColour : rowColour);
        window.draw(background);
        const FoundGame& game = foundGames[row];
        const std::string columns[] = {game.title, game.host + ":" + std::to_string(game.port),
                                       std::to_string(game.players) + "/" +
                                           std::to_string(game.maxClients),
                                       std::to_string(game.pingMilliseconds) + " ms"};
        // Offsets from the row's left edge, one for each entry of columns; a new column needs an
        // entry in both arrays and a higher loop limit.
        const float columnLeft[] = {10.f, 420.f, 720.f, 860.f};
        for (int column = 0; column < 4; ++column)
        {
            const std::string& text = columns[column];
            sf::Text cell(sf::String::fromUtf8(text.begin(), text.end()), font, listCharacterSize);
            cell.setFillColor(sf::Color::White);
            cell.setPosition(bounds.left + columnLeft[column], bounds.top + 2.f);
            window.draw(cell);
        }
    }
}

void ConnectionMenu::Draw(sf::RenderWindow& window)
{
    window.clear(sf::Color::Black);
    DrawContents(window);
    window.display();
}

// Leaves clearing and displaying to the caller, so the menu can be laid over another picture.
void ConnectionMenu::DrawContents(sf::RenderWindow& window)
{
    window.draw(pseudoLabel);
    window.draw(pseudoBox);
    window.draw(ipLabel);
    window.draw(ipBox);
    window.draw(portLabel);
    window.draw(portBox);
    window.draw(problemLine);
    if (isWatchOffered)
    {
        window.draw(watchButton);
        window.draw(watchLabel);
    }
    DrawFoundGames(window);

    // The typed texts come after the boxes because the boxes are filled white and would cover
    // them.
    DrawInput(window, pseudoString, font, pseudoBox);
    DrawInput(window, ipString, font, ipBox);
    DrawInput(window, portString, font, portBox);
}

// Replaces all three texts and touches no flag: it neither selects a box nor validates.
void ConnectionMenu::Fill(const std::string& pseudoUtf8, const std::string& ip,
                          const std::string& port)
{
    pseudoString = sf::String::fromUtf8(pseudoUtf8.begin(), pseudoUtf8.end());
    ipString = sf::String(ip);
    portString = sf::String(port);
}

// The line stays until the next call, since neither typing nor Enter clears it; an empty problem
// blanks it.
void ConnectionMenu::Refuse(const std::string& problem)
{
    problemLine.setString(sf::String(problem));
    // Without this the owner would find the same refused input still validated at its next look.
    isValidated = false;
}

// Converts straight from UTF-32 and depends on no locale, so names with any letters come through
// whole.
std::string ConnectionMenu::GetPseudoUtf8() const
{
    std::string text;
    sf::Utf32::toUtf8(pseudoString.begin(), pseudoString.end(), std::back_inserter(text));
    return text;
}

// Goes through the global locale, which may have no form for some characters; GetPseudoUtf8 is the
// one to use where the exact name matters.
std::string ConnectionMenu::GetPseudo() const
{
    return pseudoString.toAnsiString(std::locale());
}

std::string ConnectionMenu::GetIP() const
{
    return ipString.toAnsiString(std::locale());
}

std::string ConnectionMenu::GetPort() const
{
    return portString.toAnsiString(std::locale());
}

bool ConnectionMenu::IsValidated() const
{
    return isValidated;
}

// Nothing in the menu resets this, so once Escape is pressed it stays true for the life of the
// object.
bool ConnectionMenu::IsCancelled() const
{
    return isCancelled;
}
