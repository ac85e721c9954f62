#pragma once

#include "ClientTestSupport.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <cstdint>
#include <string>

// X-side helpers for tests that run a real window on the display named by
// DISPLAY (a private Xvfb started by the test process).
namespace XWindowTools
{
// Hands the keyboard focus to the window, or to nobody in particular.
bool GiveFocus(unsigned long window);
bool TakeFocusAway();

// A top-level window whose title is exactly `title`; 0 when there is none.
unsigned long FindWindowByTitle(const std::string& title);
// The window's top-left corner on the screen and its size.
bool GetWindowGeometry(unsigned long window, int& x, int& y, int& width, int& height);
// Mapped and visible on the screen.
bool IsShown(unsigned long window);
// What the close button does: asks the window to close (WM_DELETE_WINDOW).
bool RequestClose(unsigned long window);

// Mean x and y, in screen pixels, of the pure blue pixels (0, 0, 255) on the
// screen; false when there are none.
bool FindBluePixels(double& meanX, double& meanY, int& count);

// The colour of a screen pixel.
bool ReadPixel(int x, int y, int& red, int& green, int& blue);

// Runs xdotool with the arguments; true when it succeeded.
bool Xdotool(const std::string& arguments);
} // namespace XWindowTools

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
