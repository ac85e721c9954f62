#include "Platform/PlatformConsole.h"

// A program started from a terminal already writes to it, both streams.
void Platform::OpenConsole() {}

void Platform::UseParentConsole() {}
