/*
 * Finds the point of the shot's path nearest to the player's centre and compares squared
 * distances, which needs no square root.
 */
#include "Match/HitRule.h"

namespace HitRule
{
bool Touches(const Vector2<float>& from, const Vector2<float>& to, const Vector2<float>& center)
{
    const Vector2<float> path = to - from;
    const Vector2<float> toCenter = center - from;
    const float pathLengthSquared = path.x * path.x + path.y * path.y;
    float along = 0.0f;
    // A shot that did not move keeps along at 0: its one position is tested, and nothing is
    // divided by zero.
    if (pathLengthSquared > 0.0f)
    {
        // From (0, 0) to (100, 0) with the centre at (30, 20): 3000 / 10000 = 0.3, nearest point
        // (30, 0), and 400 < 625 is a hit.
        along = (toCenter.x * path.x + toCenter.y * path.y) / pathLengthSquared;
        along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    }
    const Vector2<float> closest = from + path * along;
    const Vector2<float> gap = center - closest;
    return gap.x * gap.x + gap.y * gap.y < kTouchDistance * kTouchDistance;
}
} // namespace HitRule
