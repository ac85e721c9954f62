#pragma once

#include "XvfbDisplay.h"

// The private X server of a window test process. The graphics library keeps
// its connection to the X server until the process exits, so the server must
// outlive every test of the process: it starts on the first call and is
// stopped, by its pid, when the process exits.
XvfbDisplay& ProcessDisplay();

// Keeps the OpenGL drivers loaded so far in memory until the process ends.
// Unloaded when the graphics library lets go of the display at exit, a driver
// leaves behind blocks that only its own globals pointed to, and the leak
// checker, which runs later, reports them.
void PinGraphicsDrivers();
