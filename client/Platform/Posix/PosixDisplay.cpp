#include "Platform/PlatformDisplay.h"

#include "Platform/Posix/PosixXDisplay.h"

// The connection stays open: an X server that loses its last client resets
// itself and refuses connections for a moment, which would fail the window's
// own connection made right after this check.
bool Platform::CanOpenWindow()
{
    return PosixXDisplay() != nullptr;
}

bool Platform::CanHaveOpenGL()
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    Display* const display = PosixXDisplay();
    return display != nullptr && XQueryExtension(display, "GLX", &opcode, &event, &error) != 0;
}
