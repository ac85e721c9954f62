#pragma once

#include <cstdint>

// Any other non-zero value starts tests and is notified but never pushed back.
enum class CollisionResponse : std::uint8_t
{
    Passive = 0, // never starts a test and is never notified
    Block = 2,   // starts tests, is notified, and is pushed back when it moves
};
