#include "Platform/PlatformKeyLayout.h"

#include <windows.h>

std::uint8_t Platform::VirtualKeyAtScanCode(std::uint8_t scanCode)
{
    // The layout of this thread, the one the player types with.
    const UINT virtualKey = MapVirtualKeyExW(scanCode, MAPVK_VSC_TO_VK, GetKeyboardLayout(0));
    return virtualKey <= 0xFF ? static_cast<std::uint8_t>(virtualKey) : 0;
}
