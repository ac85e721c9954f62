#include "Platform/PlatformConsole.h"

// A program started from a terminal already writes to it.
void Platform::OpenConsole() {}
