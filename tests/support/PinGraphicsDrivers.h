#pragma once

namespace DesktopTools
{
// Keeps the OpenGL drivers loaded so far in memory until the process ends.
// Unloaded when the graphics library lets go of the display at exit, a driver
// leaves behind blocks that only its own globals pointed to, and the leak
// checker, which runs later, reports them. Call it once a window is open.
void PinGraphicsDrivers();
} // namespace DesktopTools
