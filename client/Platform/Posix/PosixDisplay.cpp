#include "Platform/PlatformDisplay.h"

#include "Platform/Posix/PosixXDisplay.h"

// The connection stays open: an X server that loses its last client resets
// itself and refuses connections for a moment, which would fail the window's
// own connection made right after this check.
bool Platform::CanOpenWindow()
{
    return PosixXDisplay() != nullptr;
}
