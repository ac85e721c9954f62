#pragma once

namespace Platform
{
// Whether a window can be opened at all: false when there is no display to
// show it on (on X11, none named by DISPLAY or none reachable).
bool CanOpenWindow();

// Whether a window opened there can have an OpenGL context at all: false on
// an X server without GLX, where the windowing library would crash making
// one. Elsewhere only the window's own context tells.
bool CanHaveOpenGL();
} // namespace Platform
