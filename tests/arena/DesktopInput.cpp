/*
 * Builds shell commands for xdotool, xwd and convert and reports success as their exit status
 * being zero. Free text and file paths go through Quoted on the way to Run. Dropping the focus is
 * done through Xlib directly, on a connection of its own.
 */
#include "DesktopInput.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        if (c == '\'')
        {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        }
        else
        {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}
} // namespace

namespace DesktopInput
{
bool Xdotool(const std::string& arguments)
{
    // The arguments reach the shell as they are, so a caller quotes free text itself.
    return Run("xdotool " + arguments);
}

bool PointAt(sf::WindowHandle window, int x, int y)
{
    const std::string id = std::to_string(window);
    // Focus comes first, and a failure there leaves the pointer where it was.
    return Xdotool("windowfocus --sync " + id) &&
           Xdotool("mousemove --sync --window " + id + " " + std::to_string(x) + " " +
                   std::to_string(y));
}

bool Click(sf::WindowHandle window, int x, int y, int button)
{
    return PointAt(window, x, y) && Xdotool("click " + std::to_string(button));
}

bool Type(const std::string& utf8Text)
{
    return Xdotool("type --delay 5 " + Quoted(utf8Text));
}

bool Key(const std::string& keyName)
{
    return Xdotool("key " + Quoted(keyName));
}

bool Focus(sf::WindowHandle window)
{
    return Xdotool("windowfocus --sync " + std::to_string(window));
}

bool FocusNothing()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return false;
    }
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    // Waits until the server has handled the focus change, so it holds when the function returns.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool Capture(sf::WindowHandle window, const std::string& folder, sf::Image& image)
{
    // Both files stay in the folder, and the next capture into the same folder overwrites them.
    const std::string dump = folder + "/window.xwd";
    const std::string png = folder + "/window.png";
    return Run("xwd -silent -id " + std::to_string(window) + " -out " + Quoted(dump)) &&
           Run("convert " + Quoted("xwd:" + dump) + " " + Quoted("png:" + png)) &&
           image.loadFromFile(png);
}
} // namespace DesktopInput
