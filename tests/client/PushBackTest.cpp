/*
 * These tests check how a GameObject is pushed back after a collision, and when it is not. The
 * table drives one test that places an object, moves it, reports collisions straight to
 * OnCollision and compares the resulting centre, so no collider has to detect anything. The last
 * test uses the manager's frames instead, to show when an update records the previous position
 * that push-backs aim for.
 */
#include "Engine/Collider.h"
#include "Engine/GameObject.h"
#include "FrameTest.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An object that moved from `from` to `to` in this frame, then is told of one
// or more collisions with the given normals (each pointing from the object
// towards what it hit).
struct PushBackCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    CollisionResponse response;
    // Does not move the object here, since the test sets the position itself. It decides whether
    // the object counts as moving and whether it was heading into the obstacle or away from it.
    Vector2<float> velocity;
    Vector2<float> from;
    Vector2<float> to;
    // Reported one after the other, each starting from the position the one before left.
    std::vector<Vector2<float>> normals;
    Vector2<float> expected;
};

// FrameTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PushBackTest : public FrameTest, public ::testing::WithParamInterface<PushBackCase>
{
};

} // namespace

TEST_P(PushBackTest, StepsBackTowardsThePreviousPositionAsTheNormalSays)
{
    const PushBackCase& c = GetParam();
    GameObject object;
    ASSERT_TRUE(object.Init(c.from, 10.0f, sf::Color::Blue));
    object.SetCollisionResponse(c.response);
    object.SetVelocity(c.velocity);
    // Must follow Init: this move is what makes `from` the previous position. After Init alone
    // that is still (0, 0), as the last test shows, and a push-back would aim there.
    object.SetPosition(c.to, kCenter);
    for (const Vector2<float>& normal : c.normals)
    {
        object.OnCollision(nullptr, normal);
    }
    // Holds for every case, also those where the object is not moved: being flagged and being
    // pushed are separate.
    EXPECT_TRUE(object.HasCollided());
    EXPECT_VECTOR_NEAR(CenterOf(object), c.expected.x, c.expected.y, 1e-4f);
    EXPECT_VECTOR_NEAR(object.GetPreviousPosition(), c.from.x, c.from.y, 0.0f)
        << "push-backs never refresh the previous position";
}

// Each axis goes back by the size of the normal's component times the distance moved. With the
// normal (0.6, 0.8) and a move from (100, 100) to (110, 110), x becomes 110 - 6 = 104 and y
// becomes 110 - 8 = 102. The sign does not matter for the distance: (-1, 0) brings x from 90 back
// to 100. It matters for whether a push happens: velocity (200, 0) against the normal (-1, 0)
// points away, so the object stays at 110. With two normals, (1, 0) first gives (100, 110), then
// (0, 1) gives (100, 100).
INSTANTIATE_TEST_SUITE_P(
    GameObject, PushBackTest,
    ::testing::Values(PushBackCase{"WallOnTheRightRestoresXAndKeepsY",
                                   CollisionResponse::Block,
                                   {200, 100},
                                   {100, 100},
                                   {110, 105},
                                   {{1, 0}},
                                   {100, 105}},
                      PushBackCase{"WallOnTheLeft",
                                   CollisionResponse::Block,
                                   {-200, 0},
                                   {100, 100},
                                   {90, 100},
                                   {{-1, 0}},
                                   {100, 100}},
                      PushBackCase{"DiagonalNormalGoesSeventyPercentBack",
                                   CollisionResponse::Block,
                                   {200, 200},
                                   {100, 100},
                                   {110, 110},
                                   {{0.7f, 0.7f}},
                                   {103, 103}},
                      PushBackCase{"UnequalNormalComponentsStepBackUnequally",
                                   CollisionResponse::Block,
                                   {200, 200},
                                   {100, 100},
                                   {110, 110},
                                   {{0.6f, 0.8f}},
                                   {104, 102}},
                      PushBackCase{"SecondCollisionPullsTowardsTheSamePreviousPosition",
                                   CollisionResponse::Block,
                                   {200, 200},
                                   {100, 100},
                                   {110, 110},
                                   {{1, 0}, {0, 1}},
                                   {100, 100}},
                      PushBackCase{"ZeroNormalLeavesItInPlace",
                                   CollisionResponse::Block,
                                   {200, 0},
                                   {100, 100},
                                   {110, 100},
                                   {{0, 0}},
                                   {110, 100}},
                      PushBackCase{"ANotMovingBlockIsOnlyFlagged",
                                   CollisionResponse::Block,
                                   {0, 0},
                                   {100, 100},
                                   {110, 100},
                                   {{1, 0}},
                                   {110, 100}},
                      PushBackCase{"APassiveObjectIsNeverPushed",
                                   CollisionResponse::Passive,
                                   {200, 0},
                                   {100, 100},
                                   {110, 100},
                                   {{1, 0}},
                                   {110, 100}},
                      // A move away from what the object already overlaps is not undone,
                      // or it could never leave; moving into it still is (cases above).
                      PushBackCase{"AMoveAwayFromTheObstacleGoesOn",
                                   CollisionResponse::Block,
                                   {200, 0},
                                   {100, 100},
                                   {110, 100},
                                   {{-1, 0}},
                                   {110, 100}},
                      PushBackCase{"ADiagonalMoveAwayGoesOn",
                                   CollisionResponse::Block,
                                   {200, 200},
                                   {100, 100},
                                   {110, 110},
                                   {{-0.7f, -0.7f}},
                                   {110, 110}},
                      PushBackCase{"AMoveAlongAWallStays",
                                   CollisionResponse::Block,
                                   {0, 200},
                                   {100, 100},
                                   {100, 110},
                                   {{1, 0}},
                                   {100, 110}}),
    [](const ::testing::TestParamInfo<PushBackCase>& info) { return info.param.name; });

TEST_F(FrameTest, AVelocityOfZeroMovesNothingAndRecordsNothing)
{
    auto* object = new GameObject();
    ASSERT_TRUE(object->Init(Vector2<float>(50, 50), 10.0f, sf::Color::Blue));
    manager->SpawnGameObject(object);
    ASSERT_TRUE(Frame(1000));
    EXPECT_VECTOR_NEAR(CenterOf(*object), 50.0f, 50.0f, 0.0f);
    // Still the value from before any move, not (50, 50): a frame without velocity does not touch
    // it.
    EXPECT_VECTOR_NEAR(object->GetPreviousPosition(), 0.0f, 0.0f, 0.0f);

    object->SetVelocity(Vector2<float>(0.0f, 1e-3f)); // any non-zero component moves it
    EXPECT_TRUE(object->IsMoving());
    // In 0.02 s this velocity covers only 0.00002 units. That is still several times the gap
    // between neighbouring floats near 50, so the strict comparison below can see it.
    ASSERT_TRUE(Frame(20));
    EXPECT_GT(CenterOf(*object).y, 50.0f);
    // The previous position is where the object stood when the frame began, not where it ended.
    EXPECT_VECTOR_NEAR(object->GetPreviousPosition(), 50.0f, 50.0f, 0.0f);
}
