#pragma once

#include <X11/Xlib.h>

namespace Platform
{
// The platform layer's own connection to the X server named by DISPLAY,
// opened on first use and kept until the process ends; null when there is
// none. Main thread only.
Display* PosixXDisplay();
} // namespace Platform
