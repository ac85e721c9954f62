/*
 * Gives each case a real, focused window and installs it as the game window, so that Capture and
 * PointAt work on what the X server shows. SetUp must have succeeded before either is used.
 */
#include "WindowFrameTest.h"

#include "DesktopTools.h"
#include "GameWindow.h"
#include "PinGraphicsDrivers.h"

#include <SFML/Window/Mouse.hpp>

WindowFrameTest::WindowFrameTest(unsigned int width, unsigned int height)
    : width(width), height(height)
{
}

void WindowFrameTest::SetUp()
{
    FrameTest::SetUp();
    ASSERT_TRUE(display.IsReady());
    window.create(sf::VideoMode(width, height), "Zentrofa");
    ASSERT_TRUE(window.isOpen());
    window.setPosition(sf::Vector2i(0, 0));
    DesktopTools::PinGraphicsDrivers();
    handle = window.getSystemHandle();
    *GetGameWindow() = &window;
    ASSERT_TRUE(DesktopTools::Focus(handle));
    ASSERT_TRUE(window.hasFocus());
}

void WindowFrameTest::TearDown()
{
    // The base fixture is torn down while the window is still open, the reverse of SetUp.
    FrameTest::TearDown();
    window.close();
}

sf::Image WindowFrameTest::Capture()
{
    sf::Image image;
    EXPECT_TRUE(DesktopTools::CaptureWindow(handle, image));
    EXPECT_EQ(image.getSize(), sf::Vector2u(width, height));
    return image;
}

void WindowFrameTest::PointAt(int x, int y)
{
    sf::Mouse::setPosition(sf::Vector2i(x, y), window);
    // Read back, so a pointer that landed elsewhere fails here.
    ASSERT_EQ(sf::Mouse::getPosition(window), sf::Vector2i(x, y));
}
