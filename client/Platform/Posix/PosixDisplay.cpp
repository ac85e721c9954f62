#include "Platform/PlatformDisplay.h"

#include <X11/Xlib.h>

bool Platform::CanOpenWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        return false;
    }
    XCloseDisplay(display);
    return true;
}
