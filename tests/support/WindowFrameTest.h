#pragma once

#include "FrameTest.h"
#include "ProcessDisplay.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

// Frames with a real window standing in as the game window, on the test
// process's own X server. Each case gets a window of its own, at the screen's
// top-left corner so that captures see every pixel, with the keyboard focus
// and its default view, under which world units are pixels; it is closed
// after the case, so no view, focus or event is left for the next one.
class WindowFrameTest : public FrameTest
{
protected:
    // The game window's size unless a fixture asks for another.
    explicit WindowFrameTest(unsigned int width = 1920, unsigned int height = 1080);

    void SetUp() override;
    void TearDown() override;

    // The window's pixels as the X server shows them.
    sf::Image Capture();
    // Puts the pointer at a pixel of the window.
    void PointAt(int x, int y);

    // Before the window: constructing one already connects to the X server.
    XvfbDisplay& display = DesktopTools::ProcessDisplay();
    sf::RenderWindow window;
    sf::WindowHandle handle = 0;

private:
    unsigned int width;
    unsigned int height;
};
