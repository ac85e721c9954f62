#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Window/WindowHandle.hpp>

#include <string>
#include <vector>

// Windows, real input and pixels of the X server named by DISPLAY (in tests,
// a private Xvfb: see ProcessDisplay.h). A window is its X window id, which is
// what sf::Window::getSystemHandle() returns. A request that fails (no server,
// a window gone or not mapped yet) makes the function report false or nothing
// instead of ending the test process.
namespace DesktopTools
{
// Every window whose title is exactly `title`, bottom of the stack first.
std::vector<sf::WindowHandle> FindWindows(const std::string& title);
// The first of them; 0 when there is none.
sf::WindowHandle FindWindow(const std::string& title);

// The window's top-left corner on the screen, and its size.
bool GetWindowRect(sf::WindowHandle window, sf::IntRect& rect);
// Puts the window's top-left corner at that point of the screen.
bool MoveWindow(sf::WindowHandle window, int x, int y);
// Mapped and visible on the screen.
bool IsShown(sf::WindowHandle window);

// Hands the keyboard focus to the window (true once it has it), or to none.
bool Focus(sf::WindowHandle window);
bool FocusNothing();

// What the close button does: asks the window to close (WM_DELETE_WINDOW).
bool RequestClose(sf::WindowHandle window);

// Real input through the XTEST extension, as a person's would arrive: it goes
// to the window that has the focus. Keys are X keysym names ("d", "Return",
// "Shift_L", "KP_Add"); buttons are X buttons (1 left, 2 middle, 3 right).
bool Xdotool(const std::string& arguments);
bool KeyDown(const std::string& keysym);
bool KeyUp(const std::string& keysym);
bool Key(const std::string& keysym); // down, then up
bool Type(const std::string& utf8Text);
// Puts the pointer at a pixel of the window.
bool PointAt(sf::WindowHandle window, int x, int y);
// Focuses the window, points at the pixel and clicks there.
bool Click(sf::WindowHandle window, int x, int y, int button);

// Pixels as the X server shows them, opaque.
bool CaptureScreen(sf::Image& image);
bool CaptureArea(const sf::IntRect& area, sf::Image& image); // in screen pixels
bool CaptureWindow(sf::WindowHandle window, sf::Image& image);
bool ReadPixel(int x, int y, sf::Color& colour);

// Where the pixels of exactly one colour are: how many, and the mean of
// their coordinates (0 when there are none).
struct ColorSpot
{
    int count = 0;
    double meanX = 0.0;
    double meanY = 0.0;
};
ColorSpot FindColor(const sf::Image& image, const sf::Color& colour);
// The same on a capture of the screen; false when the capture failed or the
// colour is nowhere on it.
bool FindColorOnScreen(const sf::Color& colour, ColorSpot& spot);
} // namespace DesktopTools
