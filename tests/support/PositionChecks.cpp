/*
 * Reads an entity's centre and compares vectors one axis at a time, with the values in the failure
 * text.
 */
#include "PositionChecks.h"

#include <cmath>
#include <iomanip>

Vector2<float> CenterOf(const Entity& entity)
{
    return entity.GetPosition(Vector2<float>(0.5f, 0.5f));
}

::testing::AssertionResult VectorNear(const Vector2<float>& actual, float expectedX,
                                      float expectedY, float tolerance)
{
    // The limit is inclusive and per axis: with tolerance 0.5, being off by 0.5 on both still
    // passes.
    if (std::fabs(actual.x - expectedX) <= tolerance &&
        std::fabs(actual.y - expectedY) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::setprecision(9) << "is (" << actual.x << ", " << actual.y << "), expected ("
           << expectedX << ", " << expectedY << ") within " << tolerance;
}
