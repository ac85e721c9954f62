/*
 * Tests share one game window, so its view is reset both before and after a test, and the keyboard
 * focus is claimed before it starts.
 */
#include "WindowTestSupport.h"

#include "GameWindow.h"

#include <SFML/Window/Mouse.hpp>

void WindowFrameTest::SetUp()
{
    FrameTest::SetUp();
    window = *GetGameWindow();
    ASSERT_NE(window, nullptr) << "the test process opens the game window before any test";
    window->setView(window->getDefaultView());
    ASSERT_TRUE(DesktopTools::Focus(window->getSystemHandle()));
    ASSERT_TRUE(window->hasFocus());
}

void WindowFrameTest::TearDown()
{
    FrameTest::TearDown();
    // Null when SetUp stopped before or at its window check.
    if (window != nullptr)
    {
        window->setView(window->getDefaultView());
    }
}

void WindowFrameTest::PointAt(int x, int y)
{
    sf::Mouse::setPosition(sf::Vector2i(x, y), *window);
    ASSERT_EQ(sf::Mouse::getPosition(*window), sf::Vector2i(x, y));
}
