#include "ProcessDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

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

XvfbDisplay& ProcessDisplay()
{
    // Constructed before the first window, so destroyed after the graphics
    // library's own exit-time clean-up has closed its connection.
    static XvfbDisplay display;
    static const bool charactersBound = display.IsReady() && (BindExtraCharacters(), true);
    static_cast<void>(charactersBound);
    return display;
}

void PinGraphicsDrivers()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found)
        {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
            {
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            }
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
    {
        // Only a new reference with the never-unload flag; it loads nothing.
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
