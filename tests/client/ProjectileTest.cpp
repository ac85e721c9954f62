/*
 * These tests pin down a projectile's life: it is set up once, moves by direction times speed
 * times elapsed time, and ends by age or by collision. Ending only marks the object; the last test
 * shows the manager then removing it. Most tests call Update directly with a chosen step, so no
 * clock is involved.
 */
#include "Objects/Projectile.h"
#include "FrameTest.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

TEST(ProjectileTest, FliesAtItsOwnSpeedAlongItsDirection)
{
    Projectile projectile;
    ASSERT_TRUE(projectile.Init(Vector2<float>(10, 20), Vector2<float>(1, 0), 300.0f, 3.0f));
    EXPECT_FLOAT_EQ(projectile.GetRadius(), 5.0f);
    for (int frame = 1; frame <= 6; ++frame)
    {
        projectile.Update(1.0f / 60.0f);
        // 300 units per second for 1/60 s is 5 units a frame, so the sixth frame ends at x = 40.
        EXPECT_VECTOR_NEAR(CenterOf(projectile), 10.0f + 5.0f * frame, 20.0f, 1e-3f);
    }
    // Its entity velocity stays zero, so it never counts as moving.
    EXPECT_FALSE(projectile.IsMoving());
    EXPECT_EQ(projectile.GetCollisionResponse(), CollisionResponse::Passive);
}

TEST(ProjectileTest, ItsLifetimeEndsInTheSixthUpdateOfHalfASecondWhichStillMovesIt)
{
    Projectile projectile;
    ASSERT_TRUE(projectile.Init(Vector2<float>(0, 0), Vector2<float>(0, 1), 300.0f, 3.0f));
    for (int update = 1; update <= 5; ++update)
    {
        projectile.Update(0.5f);
        EXPECT_FALSE(projectile.IsMarkedForDestroy()) << "update " << update;
    }
    // Five updates make 2.5 s, below the 3 s lifetime; the sixth reaches 3.0 exactly, as 0.5 has
    // no rounding error. It still moves: 6 * 0.5 * 300 = 900.
    projectile.Update(0.5f);
    EXPECT_TRUE(projectile.IsMarkedForDestroy());
    EXPECT_VECTOR_NEAR(CenterOf(projectile), 0.0f, 900.0f, 1e-3f);
}

TEST(ProjectileTest, WithoutADirectionItStaysUntilItsLifetimeEnds)
{
    Projectile projectile;
    ASSERT_TRUE(projectile.Init(Vector2<float>(7, 8), Vector2<float>(0, 0), 300.0f, 1.0f));
    projectile.Update(0.5f);
    EXPECT_FALSE(projectile.IsMarkedForDestroy());
    projectile.Update(0.5f);
    EXPECT_TRUE(projectile.IsMarkedForDestroy());
    EXPECT_VECTOR_NEAR(CenterOf(projectile), 7.0f, 8.0f, 0.0f);
}

TEST(ProjectileTest, ASecondInitIsRefusedAndChangesNothing)
{
    Projectile projectile;
    ASSERT_TRUE(projectile.Init(Vector2<float>(7, 8), Vector2<float>(1, 0), 300.0f, 3.0f));
    // Every argument differs from the first call's, so a value that slipped through would show in
    // the checks below.
    EXPECT_FALSE(projectile.Init(Vector2<float>(0, 0), Vector2<float>(0, 1), 10.0f, 1.0f));
    EXPECT_VECTOR_NEAR(CenterOf(projectile), 7.0f, 8.0f, 0.0f);
    EXPECT_VECTOR_NEAR(projectile.GetDirection(), 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(projectile.GetProjectileSpeed(), 300.0f);
}

TEST(ProjectileTest, BeingToldOfACollisionDestroysIt)
{
    Projectile projectile;
    ASSERT_TRUE(projectile.Init(Vector2<float>(0, 0), Vector2<float>(1, 0), 300.0f, 3.0f));
    // No other object is needed, and the normal does not push the projectile: it stays where it
    // was.
    projectile.OnCollision(nullptr, Vector2<float>(1, 0));
    EXPECT_TRUE(projectile.IsMarkedForDestroy());
    EXPECT_VECTOR_NEAR(CenterOf(projectile), 0.0f, 0.0f, 0.0f);
}

TEST_F(FrameTest, AnExpiredProjectileLeavesTheGameInTheUpdateItsLifetimeEnds)
{
    auto* projectile = new Projectile();
    // The 0.1 s lifetime falls between the second frame's total of 0.08 s and the third's 0.12 s.
    // The pointer must not be used after that third frame.
    ASSERT_TRUE(projectile->Init(Vector2<float>(0, 0), Vector2<float>(1, 0), 300.0f, 0.1f));
    manager->SpawnGameObject(projectile);
    ASSERT_TRUE(Frame(1000)); // 0.04 s
    ASSERT_TRUE(Frame(40));   // 0.08 s
    ASSERT_EQ(manager->GetGameObjects().size(), 1u);
    ASSERT_TRUE(Frame(40)); // 0.12 s: destroyed and deleted in this update
    EXPECT_TRUE(manager->GetGameObjects().empty());
}
