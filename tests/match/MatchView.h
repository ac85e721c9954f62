#pragma once

#include "Util/Vector2.h"

#include <SFML/System/Vector2.hpp>

// The view is 800 by 600 world units on a 1920 by 1080 window, centred on
// the player (on the spawn point (100, 100) while it does not move): where a
// world position shows in the window.
inline sf::Vector2f WorldToWindowPixel(const Vector2<float>& world,
                                       const Vector2<float>& viewCenter)
{
    return sf::Vector2f((world.x - (viewCenter.x - 400.0f)) * 1920.0f / 800.0f,
                        (world.y - (viewCenter.y - 300.0f)) * 1080.0f / 600.0f);
}
