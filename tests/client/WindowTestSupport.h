#pragma once

#include "ClientTestSupport.h"
#include "DesktopTools.h"

#include <SFML/Graphics/RenderWindow.hpp>

// Frames of the real game window, created once per test process on a private
// X server (see WindowTestMain.cpp). The window starts each test with its
// default view and the keyboard focus.
class WindowFrameTest : public FrameTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the pointer at a pixel of the window.
    void PointAt(int x, int y);

    sf::RenderWindow* window = nullptr;
};
