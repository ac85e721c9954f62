#include "Menu/ConnectionMenu.h"
#include "CapturedOutput.h"

#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ConnectionMenu, StartsEmptyAndFindsItsBuildTimeFont)
{
    CapturedOutput err(CapturedOutput::Stream::Error);
    ConnectionMenu menu;
    EXPECT_EQ(err.End(), "");
    EXPECT_EQ(menu.GetPseudo(), "");
    EXPECT_EQ(menu.GetIP(), "");
    EXPECT_EQ(menu.GetPort(), "");
    EXPECT_FALSE(menu.IsValidated());
}

sf::Event KeyPress(sf::Keyboard::Key key)
{
    sf::Event event{};
    event.type = sf::Event::KeyPressed;
    event.key.code = key;
    return event;
}

// Each key does its own thing, whatever came before it.
TEST(ConnectionMenu, EscapeCancelsEnterValidatesAndOnlyClosingCloses)
{
    ConnectionMenu menu;
    const sf::Vector2f pointer;
    EXPECT_TRUE(menu.HandleEvent(KeyPress(sf::Keyboard::Escape), pointer));
    EXPECT_TRUE(menu.IsCancelled());
    EXPECT_FALSE(menu.IsValidated());

    ConnectionMenu other;
    EXPECT_TRUE(other.HandleEvent(KeyPress(sf::Keyboard::Enter), pointer));
    EXPECT_TRUE(other.IsValidated());
    EXPECT_FALSE(other.IsCancelled());

    sf::Event closed{};
    closed.type = sf::Event::Closed;
    EXPECT_FALSE(other.HandleEvent(closed, pointer));
}

sf::Event ClickEvent()
{
    sf::Event event{};
    event.type = sf::Event::MouseButtonPressed;
    event.mouseButton.button = sf::Mouse::Left;
    return event;
}

FoundGame Game(const std::string& title, const std::string& host, int port)
{
    FoundGame game;
    game.title = title;
    game.host = host;
    game.port = port;
    return game;
}

// The button and F5 ask for a search, once each; a click on a row fills the
// address and port, a second on the same row plays, one on another row or
// after the double-click time only fills again.
TEST(ConnectionMenu, FoundGamesFillTheBoxesAndASecondClickPlays)
{
    ConnectionMenu menu;
    const sf::Vector2f button(150.f, 470.f);
    const sf::Vector2f firstRow(300.f, 520.f);
    const sf::Vector2f secondRow(300.f, 556.f);
    EXPECT_FALSE(menu.TakeSearchRequest());
    menu.HandleEvent(KeyPress(sf::Keyboard::F5), sf::Vector2f());
    EXPECT_TRUE(menu.TakeSearchRequest());
    EXPECT_FALSE(menu.TakeSearchRequest());
    menu.HandleEvent(ClickEvent(), button);
    EXPECT_TRUE(menu.TakeSearchRequest());

    // No rows yet: a click there does nothing.
    menu.HandleEvent(ClickEvent(), firstRow);
    EXPECT_EQ(menu.GetIP(), "");
    menu.ShowFoundGames({Game("Harbour", "10.0.0.1", 15000), Game("Quay", "10.0.0.2", 15004)},
                        false);
    menu.HandleEvent(ClickEvent(), firstRow);
    EXPECT_EQ(menu.GetIP(), "10.0.0.1");
    EXPECT_EQ(menu.GetPort(), "15000");
    menu.HandleEvent(ClickEvent(), secondRow);
    EXPECT_EQ(menu.GetIP(), "10.0.0.2");
    EXPECT_EQ(menu.GetPort(), "15004");
    EXPECT_FALSE(menu.IsValidated()) << "two clicks, on two rows";
    // A faster game found since moves the clicked one down a row.
    menu.ShowFoundGames({Game("Cove", "10.0.0.3", 15000), Game("Harbour", "10.0.0.1", 15000),
                         Game("Quay", "10.0.0.2", 15004)},
                        true);
    menu.HandleEvent(ClickEvent(), sf::Vector2f(300.f, 592.f));
    EXPECT_TRUE(menu.IsValidated());
    EXPECT_EQ(menu.GetIP(), "10.0.0.2");
}

// Watching is a choice only where it is offered: the button or F6 validate
// as Enter does, marked as watching; Enter afterwards plays.
TEST(ConnectionMenu, TheWatchChoiceValidatesAsWatchingOnlyWhereOffered)
{
    const sf::Vector2f watchButton(500.f, 310.f);
    ConnectionMenu menu;
    menu.HandleEvent(KeyPress(sf::Keyboard::F6), sf::Vector2f());
    menu.HandleEvent(ClickEvent(), watchButton);
    EXPECT_FALSE(menu.IsValidated()) << "not offered";
    EXPECT_FALSE(menu.IsWatchChosen());

    menu.OfferWatch();
    menu.HandleEvent(KeyPress(sf::Keyboard::F6), sf::Vector2f());
    EXPECT_TRUE(menu.IsValidated());
    EXPECT_TRUE(menu.IsWatchChosen());
    menu.Refuse("Bad port: type a number from 1 to 65535.");
    EXPECT_FALSE(menu.IsValidated());
    menu.HandleEvent(KeyPress(sf::Keyboard::Enter), sf::Vector2f());
    EXPECT_TRUE(menu.IsValidated());
    EXPECT_FALSE(menu.IsWatchChosen());

    ConnectionMenu clicked;
    clicked.OfferWatch();
    clicked.HandleEvent(ClickEvent(), sf::Vector2f(300.f, 310.f));
    EXPECT_FALSE(clicked.IsValidated()) << "the port's box, beside the button";
    clicked.HandleEvent(ClickEvent(), watchButton);
    EXPECT_TRUE(clicked.IsValidated());
    EXPECT_TRUE(clicked.IsWatchChosen());
}
} // namespace
