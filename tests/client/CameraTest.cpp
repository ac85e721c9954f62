/*
 * Checks that a camera refuses to start without a target, starts once, and moves its view only
 * when updated, while its own collision body stays where Init put it.
 */
#include "Objects/Camera.h"
#include "PositionChecks.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

TEST(CameraTest, InitNeedsATargetAndRunsOnce)
{
    Camera camera;
    EXPECT_FALSE(camera.Init(nullptr));
    EXPECT_EQ(camera.GetCollider(), nullptr) << "no body without a target";

    GameObject target;
    ASSERT_TRUE(target.Init(Vector2<float>(100, 100), 20.0f, sf::Color::Blue));
    ASSERT_TRUE(camera.Init(&target));
    // A second Init is refused even with a valid target; the checks below read what the first one
    // set up.
    EXPECT_FALSE(camera.Init(&target));

    EXPECT_EQ(camera.GetView().getSize(), sf::Vector2f(800.0f, 600.0f));
    EXPECT_EQ(camera.GetView().getCenter(), sf::Vector2f(100.0f, 100.0f));
    EXPECT_VECTOR_NEAR(CenterOf(camera), 100.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetRadius(), 0.0f);
    EXPECT_EQ(camera.GetCollisionResponse(), CollisionResponse::Passive);
}

TEST(CameraTest, EveryUpdateCentresTheViewOnTheTargetWhileItsBodyStays)
{
    GameObject target;
    ASSERT_TRUE(target.Init(Vector2<float>(100, 100), 20.0f, sf::Color::Blue));
    Camera camera;
    ASSERT_TRUE(camera.Init(&target));

    target.SetPosition(Vector2<float>(500, 300), Vector2<float>(0.5f, 0.5f));
    // Moving the target is not enough: the view stays at (100, 100) until Update copies the new
    // centre.
    EXPECT_EQ(camera.GetView().getCenter(), sf::Vector2f(100.0f, 100.0f));
    camera.Update(0.02f);
    EXPECT_EQ(camera.GetView().getCenter(), sf::Vector2f(500.0f, 300.0f));
    EXPECT_VECTOR_NEAR(camera.GetCameraPosition(), 500.0f, 300.0f, 0.0f);
    EXPECT_VECTOR_NEAR(CenterOf(camera), 100.0f, 100.0f, 0.0f);
}
