#pragma once

#include <cstdint>

enum class KeyState : std::uint8_t
{
    None = 0,     // up, and not released at the previous poll
    Pressed = 1,  // went down at the last poll
    Held = 2,     // down at the last poll and at the one before
    Released = 3, // went up at the last poll
};
