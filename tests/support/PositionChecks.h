#pragma once

#include "Engine/Entity.h"
#include "Util/Vector2.h"

#include <gtest/gtest.h>

// Anchors: the point of an object a position is given for, as fractions of
// its size from its top-left corner.
inline const Vector2<float> kTopLeft(0.0f, 0.0f);
inline const Vector2<float> kCenter(0.5f, 0.5f);
inline const Vector2<float> kBottomRight(1.0f, 1.0f);

// The entity's position at the anchor the engine itself uses.
Vector2<float> CenterOf(const Entity& entity);

// Both components within the tolerance; the failure names the values.
::testing::AssertionResult VectorNear(const Vector2<float>& actual, float expectedX,
                                      float expectedY, float tolerance);

#define EXPECT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    EXPECT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
#define ASSERT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    ASSERT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
