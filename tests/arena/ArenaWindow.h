#pragma once

#include "ArenaFrames.h"
#include "ProcessDisplay.h"

#include <SFML/Graphics.hpp>

#include <string>

// Arena frames with a real 1000 by 800 window on the test process's X server,
// standing in as the game window. Its default view maps world units to pixels
// one to one.
class ArenaWindow : public ArenaFrames
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The window's pixels as the X server shows them.
    sf::Image Capture();

    // Before the window: constructing one already connects to the X server.
    XvfbDisplay& display = DesktopTools::ProcessDisplay();
    sf::RenderWindow window;
    sf::WindowHandle handle = 0;
};

// Opens the window with the game's title at the screen's top-left corner,
// wholly on the screen so that captures see every pixel.
bool OpenOnScreen(sf::RenderWindow& window, unsigned int width, unsigned int height);

struct ExpectedPixel
{
    int x;
    int y;
    sf::Color color;
};

// Checks each pixel, naming the pixel and its colour in failures.
void ExpectPixels(const sf::Image& image, std::initializer_list<ExpectedPixel> pixels);

std::string Describe(const sf::Color& color);
