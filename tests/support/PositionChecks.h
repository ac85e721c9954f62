#pragma once

#include "Entity.h"
#include "Vector2.h"

#include <gtest/gtest.h>

// The entity's position at the anchor the engine itself uses.
Vector2<float> CenterOf(const Entity& entity);

// Both components within the tolerance; the failure names the values.
::testing::AssertionResult VectorNear(const Vector2<float>& actual, float expectedX,
                                      float expectedY, float tolerance);

#define EXPECT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    EXPECT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
#define ASSERT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    ASSERT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
