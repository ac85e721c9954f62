#include "Platform/PlatformKeys.h"

#include <windows.h>

#include <utility>

namespace
{
Platform::KeyStateSource& ReplacedSource()
{
    static Platform::KeyStateSource source;
    return source;
}
} // namespace

bool Platform::IsKeyDown(std::uint8_t virtualKey)
{
    if (ReplacedSource())
    {
        return ReplacedSource()(virtualKey);
    }
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

void Platform::SetKeyStateSource(KeyStateSource source)
{
    ReplacedSource() = std::move(source);
}
