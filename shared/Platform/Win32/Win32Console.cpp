#include "Platform/PlatformConsole.h"

#include <windows.h>

#include <cstdio>

void Platform::OpenConsole()
{
    AllocConsole();
    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONIN$", "r", stdin);
}
