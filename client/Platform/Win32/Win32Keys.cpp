#include "Platform/PlatformKeys.h"

#include <windows.h>

bool Platform::SystemKeyDown(std::uint8_t virtualKey)
{
    // The high bit is the key's state now; the low bit (pressed since the
    // last call, in any program) is not to be relied on.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}
