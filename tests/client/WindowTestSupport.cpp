#include "WindowTestSupport.h"

#include "GameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <SFML/Window/Mouse.hpp>

#include <cstdlib>
#include <memory>

namespace
{
struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

// A request that fails (a window that went away, one not mapped yet) makes
// the helper report false instead of ending the test process.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

DisplayConnection Connect()
{
    XSetErrorHandler(IgnoreErrors);
    return DisplayConnection(XOpenDisplay(nullptr));
}

void SplitPixel(const XImage* image, unsigned long pixel, int& red, int& green, int& blue)
{
    red = static_cast<int>((pixel & image->red_mask) >> 16);
    green = static_cast<int>((pixel & image->green_mask) >> 8);
    blue = static_cast<int>(pixel & image->blue_mask);
}

std::string TitleOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
    {
        title = name;
        XFree(name);
    }
    return title;
}

Window Search(Display* display, Window parent, const std::string& title)
{
    if (TitleOf(display, parent) == title)
    {
        return parent;
    }
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0)
    {
        return 0;
    }
    Window found = 0;
    for (unsigned int index = 0; index < count && found == 0; ++index)
    {
        found = Search(display, children[index], title);
    }
    if (children != nullptr)
    {
        XFree(children);
    }
    return found;
}
} // namespace

bool XWindowTools::GiveFocus(unsigned long window)
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return false;
    }
    XSetInputFocus(display.get(), window, RevertToPointerRoot, CurrentTime);
    XSync(display.get(), False);
    return true;
}

bool XWindowTools::TakeFocusAway()
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return false;
    }
    XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display.get(), False);
    return true;
}

unsigned long XWindowTools::FindWindowByTitle(const std::string& title)
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return 0;
    }
    return Search(display.get(), DefaultRootWindow(display.get()), title);
}

bool XWindowTools::GetWindowGeometry(unsigned long window, int& x, int& y, int& width, int& height)
{
    DisplayConnection display = Connect();
    XWindowAttributes attributes{};
    Window child = 0;
    if (!display || XGetWindowAttributes(display.get(), window, &attributes) == 0 ||
        !XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x,
                               &y, &child))
    {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool XWindowTools::IsShown(unsigned long window)
{
    DisplayConnection display = Connect();
    XWindowAttributes attributes{};
    return display && XGetWindowAttributes(display.get(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool XWindowTools::ReadPixel(int x, int y, int& red, int& green, int& blue)
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return false;
    }
    XImage* image =
        XGetImage(display.get(), DefaultRootWindow(display.get()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return false;
    }
    SplitPixel(image, XGetPixel(image, 0, 0), red, green, blue);
    XDestroyImage(image);
    return true;
}

bool XWindowTools::RequestClose(unsigned long window)
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display.get(), window, False, NoEventMask, &event);
    XSync(display.get(), False);
    return sent != 0;
}

bool XWindowTools::FindBluePixels(double& meanX, double& meanY, int& count)
{
    DisplayConnection display = Connect();
    if (!display)
    {
        return false;
    }
    const int screen = DefaultScreen(display.get());
    const int width = DisplayWidth(display.get(), screen);
    const int height = DisplayHeight(display.get(), screen);
    XImage* image = XGetImage(display.get(), RootWindow(display.get(), screen), 0, 0,
                              static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return false;
    }
    double sumX = 0.0;
    double sumY = 0.0;
    count = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            int red = 0;
            int green = 0;
            int blue = 0;
            SplitPixel(image, XGetPixel(image, x, y), red, green, blue);
            if (red == 0 && green == 0 && blue == 255)
            {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    XDestroyImage(image);
    if (count == 0)
    {
        return false;
    }
    meanX = sumX / count;
    meanY = sumY / count;
    return true;
}

bool XWindowTools::Xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void WindowFrameTest::SetUp()
{
    FrameTest::SetUp();
    window = *GetGameWindow();
    ASSERT_NE(window, nullptr) << "the test process opens the game window before any test";
    window->setView(window->getDefaultView());
    ASSERT_TRUE(XWindowTools::GiveFocus(window->getSystemHandle()));
    ASSERT_TRUE(window->hasFocus());
}

void WindowFrameTest::TearDown()
{
    FrameTest::TearDown();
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
