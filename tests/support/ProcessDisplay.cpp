#include "ProcessDisplay.h"

#include <gtest/gtest.h>

// After the test library: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace
{
// xdotool types a character missing from the keymap by binding it to a spare
// key for an instant; a client that reads its events a little later looks the
// key up in the restored map and finds nothing. These characters get keys of
// their own for good, taken from the top of the keycode range.
void BindExtraCharacters()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return;
    }
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    int keycode = highest;
    for (const char* name : {"eacute", "EuroSign"})
    {
        KeySym symbol = XStringToKeysym(name);
        XChangeKeyboardMapping(display, keycode--, 1, &symbol, 1);
    }
    XSync(display, False);
    XCloseDisplay(display);
}
} // namespace

XvfbDisplay& DesktopTools::ProcessDisplay(int width, int height)
{
    // Constructed before the first window, so destroyed after the graphics
    // library's own exit-time clean-up has closed its connection.
    static XvfbDisplay display(width, height);
    static const bool charactersBound = display.IsReady() && (BindExtraCharacters(), true);
    static_cast<void>(charactersBound);
    EXPECT_TRUE(width == display.Width() && height == display.Height())
        << "this process's X server is " << display.Width() << " by " << display.Height()
        << ", not " << width << " by " << height;
    return display;
}
