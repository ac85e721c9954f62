#pragma once

#include <SFML/Graphics/Image.hpp>
#include <SFML/Window/WindowHandle.hpp>

#include <string>

// Real X input and screen capture for window tests, through xdotool and xwd on
// the display named by DISPLAY (an XvfbDisplay in the tests).
namespace DesktopInput
{
// Runs xdotool with the given arguments; true when it succeeded.
bool Xdotool(const std::string& arguments);

// Puts the pointer at a pixel of the window and gives the window the keyboard.
bool PointAt(sf::WindowHandle window, int x, int y);
bool Click(sf::WindowHandle window, int x, int y, int button);
bool Type(const std::string& utf8Text);
bool Key(const std::string& keyName);

// Gives the keyboard focus to the window, or to no window at all.
bool Focus(sf::WindowHandle window);
bool FocusNothing();

// The window's pixels as the X server shows them.
bool Capture(sf::WindowHandle window, const std::string& folder, sf::Image& image);
} // namespace DesktopInput
