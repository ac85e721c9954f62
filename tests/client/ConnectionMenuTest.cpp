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
} // namespace
