#pragma once

#include "Util/Vector2.h"

// Positions are read and written at an anchor given as a fraction of the
// shape's bounding box; the game places almost everything by its middle.
inline constexpr Vector2<float> kCenterAnchor(0.5f, 0.5f);
