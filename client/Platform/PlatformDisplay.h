#pragma once

namespace Platform
{
// Whether a window can be opened at all: false when there is no display to
// show it on (on X11, none named by DISPLAY or none reachable).
bool CanOpenWindow();
} // namespace Platform
