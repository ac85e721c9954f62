/*
 * Answers key queries from a replacement source if one is set, else from the system.
 */
#include "Platform/PlatformKeys.h"

#include <utility>

namespace
{
Platform::KeyStateSource& ReplacedSource()
{
    // Starts empty, so queries reach the system by default.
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
    return SystemKeyDown(virtualKey);
}

void Platform::SetKeyStateSource(KeyStateSource source)
{
    ReplacedSource() = std::move(source);
}
