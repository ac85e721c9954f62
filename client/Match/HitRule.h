#pragma once

#include "Util/Vector2.h"

// When a shot hits a player: their circles touch, centres closer than the
// two radii together. A shot is tested along the whole way it moved in a
// frame, so that a fast shot, or one placed late far along its path, cannot
// pass through a player between two frames.
namespace HitRule
{
// Player radius 20 plus shot radius 5.
constexpr float kTouchDistance = 25.0f;

// Whether the segment from `from` to `to` comes closer than kTouchDistance
// to `center`.
bool Touches(const Vector2<float>& from, const Vector2<float>& to, const Vector2<float>& center);
} // namespace HitRule
