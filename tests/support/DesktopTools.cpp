/*
 * Finds, moves, focuses, closes and photographs X11 windows, and sends them keyboard and mouse
 * input. Requests made through Xlib open a Connection for that one call, while input goes through
 * the xdotool command. The capture functions meet in Capture() and ToImage(), which turn the
 * server's pixel format into RGBA, and the colour searches work on the result. Failure is reported
 * as false, 0 or an empty list.
 */
#include "DesktopTools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdlib>

namespace
{
// Xlib ignores the returned value; what matters is that the handler returns instead of ending the
// process.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A connection of its own for each request, so that nothing here shares
// state with the windowing library's connection. While it is open, an X
// error (the default handler would end the process) is ignored and the
// request reports failure; the previous handler comes back afterwards.
class Connection
{
public:
    Connection() : previousHandler(XSetErrorHandler(IgnoreErrors)), display(XOpenDisplay(nullptr))
    {
    }

    ~Connection()
    {
        if (display != nullptr)
        {
            // Waits for the server to process every request, so that late errors arrive while
            // IgnoreErrors is still installed.
            XSync(display, False);
            XCloseDisplay(display);
        }
        XSetErrorHandler(previousHandler);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return display != nullptr; }
    Display* get() const { return display; }
    Window Root() const { return DefaultRootWindow(display); }

private:
    // Declared before the display, and so initialised first: the handler is already in place when
    // the connection is opened.
    XErrorHandler previousHandler;
    Display* const display;
};

// Makes one shell word of any text. A single quote can't appear inside single quotes, so each one
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Gives an empty string for a window that has no name. Xlib allocates the name, so it is copied
// and then released with XFree().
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

// Depth first through the window tree: without a window manager the game's
// windows are children of the root, with one they sit inside its frames.
void Search(Display* display, Window parent, const std::string& title,
            std::vector<sf::WindowHandle>& found)
{
    Window root = 0;
    Window ignored = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window can vanish during the walk. The query then fails and only this branch is skipped.
    if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0)
    {
        return;
    }
    for (unsigned int index = 0; index < count; ++index)
    {
        // The search doesn't go below a match, so children of a matching window are not listed
        // separately.
        if (TitleOf(display, children[index]) == title)
        {
            found.push_back(children[index]);
        }
        else
        {
            Search(display, children[index], title, found);
        }
    }
    if (children != nullptr)
    {
        XFree(children);
    }
}

// True once the server has handed the keyboard focus to the target.
bool SetFocus(Window target, int revertTo)
{
    Connection display;
    if (!display)
    {
        return false;
    }
    XSetInputFocus(display.get(), target, revertTo, CurrentTime);
    // Focus requests are asynchronous, and the server refuses a window that isn't viewable. After
    // the sync, asking who holds the focus tells whether the request worked.
    XSync(display.get(), False);
    Window focused = 0;
    int ignored = 0;
    XGetInputFocus(display.get(), &focused, &ignored);
    return focused == target;
}

// One channel of a pixel, scaled to 8 bits whatever its width in the mask.
sf::Uint8 Channel(unsigned long pixel, unsigned long mask)
{
    // Without this check the loop below would never find a set bit and would not end.
    if (mask == 0)
    {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
    {
        ++shift;
    }
    const unsigned long maximum = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // For the 5-bit mask 0xF800 the shift is 11 and the maximum 31, so a channel value of 16
    // becomes 16 * 255 / 31 = 131. The maximum always maps to 255.
    return static_cast<sf::Uint8>(value * 255UL / maximum);
}

// Takes over the XImage and destroys it once the pixels are copied, so callers must not use it
// afterwards. A null image, which is what a failed XGetImage() returns, gives false.
bool ToImage(XImage* xImage, sf::Image& image)
{
    if (xImage == nullptr)
    {
        return false;
    }
    const int width = xImage->width;
    const int height = xImage->height;
    std::vector<sf::Uint8> pixels(static_cast<std::size_t>(width) * height * 4);
    // Xvfb's 24-bit screens hold one 32-bit word per pixel, low byte first:
    // reading them directly spares a library call per pixel on full screens.
    const bool words = xImage->bits_per_pixel == 32 && xImage->byte_order == LSBFirst;
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
    {
        // Rows are found through bytes_per_line because they may be padded beyond width times the
        // pixel size.
        const char* row = xImage->data + static_cast<std::ptrdiff_t>(y) * xImage->bytes_per_line;
        for (int x = 0; x < width; ++x)
        {
            unsigned long pixel = 0;
            if (words)
            {
                // Read as unsigned bytes: a negative char would be sign-extended and spill into
                // the higher channels.
                const auto* bytes = reinterpret_cast<const unsigned char*>(row) +
                                    static_cast<std::ptrdiff_t>(x) * 4;
                pixel = bytes[0] | (static_cast<unsigned long>(bytes[1]) << 8) |
                        (static_cast<unsigned long>(bytes[2]) << 16) |
                        (static_cast<unsigned long>(bytes[3]) << 24);
            }
            else
            {
                pixel = XGetPixel(xImage, x, y);
            }
            pixels[at++] = Channel(pixel, xImage->red_mask);
            pixels[at++] = Channel(pixel, xImage->green_mask);
            pixels[at++] = Channel(pixel, xImage->blue_mask);
            // Alpha is set to opaque, since the three colour masks say nothing about transparency.
            pixels[at++] = 255;
        }
    }
    XDestroyImage(xImage);
    image.create(static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                 pixels.data());
    return true;
}

// XGetImage() fails as a whole if the area reaches outside the drawable, so an area partly off the
// screen gives false, not a cropped picture.
bool Capture(const Connection& display, Drawable drawable, const sf::IntRect& area,
             sf::Image& image)
{
    if (!display || area.width <= 0 || area.height <= 0)
    {
        return false;
    }
    return ToImage(XGetImage(display.get(), drawable, area.left, area.top,
                             static_cast<unsigned int>(area.width),
                             static_cast<unsigned int>(area.height), AllPlanes, ZPixmap),
                   image);
}
} // namespace

std::vector<sf::WindowHandle> DesktopTools::FindWindows(const std::string& title)
{
    std::vector<sf::WindowHandle> found;
    Connection display;
    if (display)
    {
        Search(display.get(), display.Root(), title, found);
    }
    return found;
}

// Takes the first match in tree order, or 0 when there is none.
sf::WindowHandle DesktopTools::FindWindow(const std::string& title)
{
    const std::vector<sf::WindowHandle> found = FindWindows(title);
    return found.empty() ? 0 : found.front();
}

bool DesktopTools::GetWindowRect(sf::WindowHandle window, sf::IntRect& rect)
{
    Connection display;
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame. Translating the window's own origin to the root gives screen coordinates.
    if (!display || XGetWindowAttributes(display.get(), window, &attributes) == 0 ||
        !XTranslateCoordinates(display.get(), window, display.Root(), 0, 0, &x, &y, &child))
    {
        return false;
    }
    rect = sf::IntRect(x, y, attributes.width, attributes.height);
    return true;
}

bool DesktopTools::MoveWindow(sf::WindowHandle window, int x, int y)
{
    Connection display;
    XWindowAttributes attributes{};
    if (!display || XGetWindowAttributes(display.get(), window, &attributes) == 0)
    {
        return false;
    }
    // The result only says that the window existed and the request was sent. A window manager may
    // still place the window elsewhere.
    XMoveWindow(display.get(), window, x, y);
    XSync(display.get(), False);
    return true;
}

bool DesktopTools::IsShown(sf::WindowHandle window)
{
    Connection display;
    XWindowAttributes attributes{};
    // IsViewable means that the window and all its ancestors are mapped. It may still be covered
    // by other windows.
    return display && XGetWindowAttributes(display.get(), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

bool DesktopTools::Focus(sf::WindowHandle window)
{
    return SetFocus(window, RevertToPointerRoot);
}

bool DesktopTools::FocusNothing()
{
    // With the focus on None, key events are discarded until a new focus is set.
    return SetFocus(None, RevertToNone);
}

bool DesktopTools::RequestClose(sf::WindowHandle window)
{
    Connection display;
    if (!display)
    {
        return false;
    }
    // Sends the message a window manager sends for its close button. The program itself decides
    // whether to close, so true means sent, not closed.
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

bool DesktopTools::Xdotool(const std::string& arguments)
{
    // The arguments pass through a shell, so free text has to go through Quoted() first. Only the
    // exit status is used; the command's output is thrown away.
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool DesktopTools::KeyDown(const std::string& keysym)
{
    return Xdotool("keydown " + Quoted(keysym));
}

bool DesktopTools::KeyUp(const std::string& keysym)
{
    return Xdotool("keyup " + Quoted(keysym));
}

bool DesktopTools::Key(const std::string& keysym)
{
    return Xdotool("key " + Quoted(keysym));
}

bool DesktopTools::Type(const std::string& utf8Text)
{
    return Xdotool("type --delay 5 " + Quoted(utf8Text));
}

bool DesktopTools::PointAt(sf::WindowHandle window, int x, int y)
{
    // The coordinates count from the window's top left corner, and --sync makes the command wait
    // for the pointer to move before it returns.
    return Xdotool("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(x) +
                   " " + std::to_string(y));
}

bool DesktopTools::Click(sf::WindowHandle window, int x, int y, int button)
{
    // The order matters: the window has the focus and the pointer is in place before the button is
    // pressed, and the first failing step skips the rest.
    return Focus(window) && PointAt(window, x, y) && Xdotool("click " + std::to_string(button));
}

bool DesktopTools::CaptureScreen(sf::Image& image)
{
    Connection display;
    if (!display)
    {
        return false;
    }
    const int screen = DefaultScreen(display.get());
    const sf::IntRect whole(0, 0, DisplayWidth(display.get(), screen),
                            DisplayHeight(display.get(), screen));
    return Capture(display, display.Root(), whole, image);
}

bool DesktopTools::CaptureArea(const sf::IntRect& area, sf::Image& image)
{
    Connection display;
    return display && Capture(display, display.Root(), area, image);
}

bool DesktopTools::CaptureWindow(sf::WindowHandle window, sf::Image& image)
{
    Connection display;
    XWindowAttributes attributes{};
    // Reads from the window itself, so the area starts at 0, 0 wherever the window stands on the
    // screen.
    return display && XGetWindowAttributes(display.get(), window, &attributes) != 0 &&
           Capture(display, window, sf::IntRect(0, 0, attributes.width, attributes.height), image);
}

bool DesktopTools::ReadPixel(int x, int y, sf::Color& colour)
{
    sf::Image pixel;
    if (!CaptureArea(sf::IntRect(x, y, 1, 1), pixel))
    {
        return false;
    }
    colour = pixel.getPixel(0, 0);
    return true;
}

// Counts exact matches, alpha included, and averages their positions. Matches at (2, 5) and (4, 5)
// give a count of 2 and a mean of (3, 5). Captured images are opaque, so a translucent colour
// finds nothing in them.
DesktopTools::ColorSpot DesktopTools::FindColor(const sf::Image& image, const sf::Color& colour)
{
    ColorSpot spot;
    double sumX = 0.0;
    double sumY = 0.0;
    const sf::Vector2u size = image.getSize();
    for (unsigned int y = 0; y < size.y; ++y)
    {
        for (unsigned int x = 0; x < size.x; ++x)
        {
            if (image.getPixel(x, y) == colour)
            {
                sumX += x;
                sumY += y;
                ++spot.count;
            }
        }
    }
    if (spot.count > 0)
    {
        spot.meanX = sumX / spot.count;
        spot.meanY = sumY / spot.count;
    }
    return spot;
}

bool DesktopTools::FindColorOnScreen(const sf::Color& colour, ColorSpot& spot)
{
    sf::Image screen;
    if (!CaptureScreen(screen))
    {
        return false;
    }
    // A completed search overwrites spot even when nothing matched; a failed capture leaves it
    // untouched.
    spot = FindColor(screen, colour);
    return spot.count > 0;
}
