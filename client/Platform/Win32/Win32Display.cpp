#include "Platform/PlatformDisplay.h"

// A Windows session always has a desktop to open windows on.
bool Platform::CanOpenWindow()
{
    return true;
}

bool Platform::CanHaveOpenGL()
{
    return true;
}
