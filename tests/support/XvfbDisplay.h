#pragma once

#include <string>

// A private X server for tests that need a window. It picks a free display,
// points DISPLAY at it for the life of the object, and is stopped by its pid.
// Its one screen is `width` by `height` pixels, 24 bits deep. Without GLX, no
// program can get an OpenGL context for a window there.
//
// The programs drawing there render with Mesa's software rasteriser, which by
// default starts a thread per core in each of them. On a machine of two
// cores, where two or three game windows draw at once, those threads cost
// half as much processor time again as the drawing itself: for the life of
// the object, unless the caller chose otherwise, each program draws with one
// such thread. The pixels are the same.
class XvfbDisplay
{
public:
    explicit XvfbDisplay(int width = 1920, int height = 1080, bool withGlx = true);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool IsReady() const { return ready; }
    const std::string& Name() const { return name; } // for example ":17"
    int Width() const { return width; }
    int Height() const { return height; }

private:
    int width;
    int height;
    int serverPid = -1;
    std::string name;
    std::string previousDisplay;
    bool hadDisplay = false;
    bool setRasterThreads = false;
    bool ready = false;
};
