#pragma once

#include <cstdint>

enum class ColliderType : std::uint8_t
{
    Circle = 0,
    Rectangle = 1,
    None = 2, // no shape yet: every test against it misses
};
