#pragma once

#include "XvfbDisplay.h"

namespace DesktopTools
{
// The private X server of a test process that opens windows of its own. The
// windowing library keeps its connection to the X server until the process
// exits, so the server must outlive every test of the process: it starts on
// the first call, with a screen of `width` by `height` pixels, and is stopped
// by its pid when the process exits, after the library's own clean-up. Every
// process asks for one size; a call naming another fails the test.
XvfbDisplay& ProcessDisplay(int width = 1920, int height = 1080);
} // namespace DesktopTools
