/*
 * Checks collision outcomes, normals and geometry of circle and rectangle colliders through the
 * game objects that own them. A table of body pairs is turned into objects by Make and run from
 * either side, and single tests then cover what the table cannot: normals left from an earlier
 * call, a collider without a shape, refused initialisation, and colliders following their object.
 * Normals persist on a collider between calls, so the order of checks inside a test matters.
 */
#include "CapturedOutput.h"
#include "Engine/CircleCollider.h"
#include "Engine/GameObject.h"
#include "Engine/RectangleCollider.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A body of either kind: a circle by its centre and radius, a rectangle by its
// top-left corner and size (the form the colliders themselves keep).
struct Body
{
    bool isCircle;
    Vector2<float> at;
    Vector2<float> size; // x is the radius of a circle
};

Body Circle(float x, float y, float radius)
{
    return Body{true, Vector2<float>(x, y), Vector2<float>(radius, 0.0f)};
}

Body Rectangle(float left, float top, float width, float height)
{
    return Body{false, Vector2<float>(left, top), Vector2<float>(width, height)};
}

// A failed Init is reported but the object is still returned, so the test goes on with it.
std::unique_ptr<GameObject> Make(const Body& body)
{
    auto object = std::make_unique<GameObject>();
    if (body.isCircle)
    {
        EXPECT_TRUE(object->Init(body.at, body.size.x, sf::Color::White));
    }
    else
    {
        // Init takes a rectangle's centre while Body keeps its top-left corner, so half the size
        // is added: Rectangle(-20, 0, 40, 10) is centred on (0, 5).
        EXPECT_TRUE(object->Init(body.at + body.size / 2.0f, body.size, sf::Color::White));
    }
    return object;
}

struct CollisionCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    Body a;
    Body b;
    bool hit;
    // Of unit length on a hit that has a direction, and zero on a miss or when no direction
    // exists.
    Vector2<float> normalA; // points away from b
    Vector2<float> normalB;
};

class CollisionCaseTest : public ::testing::TestWithParam<CollisionCase>
{
};
} // namespace

// The outcome and both normals are the same whichever collider starts the test.
TEST_P(CollisionCaseTest, GivesTheSameOutcomeFromEitherSide)
{
    const CollisionCase& c = GetParam();
    for (const bool aStarts : {true, false})
    {
        SCOPED_TRACE(aStarts ? "a starts" : "b starts");
        // Fresh objects for each pass, so normals from the first cannot satisfy the second.
        const auto a = Make(c.a);
        const auto b = Make(c.b);
        Collider* colliderA = a->GetCollider();
        Collider* colliderB = b->GetCollider();
        const bool hit =
            aStarts ? colliderA->CheckCollision(colliderB) : colliderB->CheckCollision(colliderA);
        EXPECT_EQ(hit, c.hit);
        EXPECT_VECTOR_NEAR(colliderA->GetNormal(), c.normalA.x, c.normalA.y, 1e-6f);
        // Only one collider was asked, yet both normals are checked: a single call has to write
        // both sides.
        EXPECT_VECTOR_NEAR(colliderB->GetNormal(), c.normalB.x, c.normalB.y, 1e-6f);
    }
}

// Touching counts only between a circle and a rectangle: circles 20 apart with radii 10 and 10
// miss, but a circle 10 from an edge with radius 10 hits. For the corner case the nearest point is
// (20, 10), the offset (3, 4) and the distance 5, giving (0.6, 0.8). Overlapping rectangles use
// the axis of least overlap: on the right it is 2 across against 8 down, so the normal is
// horizontal; at 5 against 5 the vertical axis wins. A centre on or inside the other body still
// hits but gives no direction.
INSTANTIATE_TEST_SUITE_P(
    Colliders, CollisionCaseTest,
    ::testing::Values(
        CollisionCase{"CirclesThatTouchDoNotCollide",
                      Circle(0, 0, 10),
                      Circle(20, 0, 10),
                      false,
                      {0, 0},
                      {0, 0}},
        CollisionCase{
            "OverlappingCircles", Circle(0, 0, 10), Circle(19.9f, 0, 10), true, {-1, 0}, {1, 0}},
        CollisionCase{"DiagonalCircles",
                      Circle(0, 0, 10),
                      Circle(3, 4, 10),
                      true,
                      {-0.6f, -0.8f},
                      {0.6f, 0.8f}},
        CollisionCase{"CirclesWithOneCentreHaveNoNormal",
                      Circle(5, 5, 10),
                      Circle(5, 5, 3),
                      true,
                      {0, 0},
                      {0, 0}},
        CollisionCase{"CircleBelowARectangle",
                      Circle(0, 15, 10),
                      Rectangle(-20, 0, 40, 10),
                      true,
                      {0, 1},
                      {0, -1}},
        CollisionCase{"CircleTouchingARectangleCollides",
                      Circle(0, 20, 10),
                      Rectangle(-20, 0, 40, 10),
                      true,
                      {0, 1},
                      {0, -1}},
        CollisionCase{"CircleJustOffARectangle",
                      Circle(0, 20.5f, 10),
                      Rectangle(-20, 0, 40, 10),
                      false,
                      {0, 0},
                      {0, 0}},
        CollisionCase{"CircleNearARectangleCorner",
                      Circle(23, 14, 5),
                      Rectangle(-20, 0, 40, 10),
                      true,
                      {0.6f, 0.8f},
                      {-0.6f, -0.8f}},
        CollisionCase{"CircleCentreInsideARectangleHasNoNormal",
                      Circle(0, 5, 2),
                      Rectangle(-20, 0, 40, 10),
                      true,
                      {0, 0},
                      {0, 0}},
        CollisionCase{"RectanglesSharingAnEdgeDoNotCollide",
                      Rectangle(0, 0, 10, 10),
                      Rectangle(10, 0, 10, 10),
                      false,
                      {0, 0},
                      {0, 0}},
        CollisionCase{"RectangleOverlapOnTheRight",
                      Rectangle(0, 0, 10, 10),
                      Rectangle(8, 2, 10, 10),
                      true,
                      {-1, 0},
                      {1, 0}},
        CollisionCase{"RectangleOverlapOnTheLeft",
                      Rectangle(0, 0, 10, 10),
                      Rectangle(-8, 2, 10, 10),
                      true,
                      {1, 0},
                      {-1, 0}},
        CollisionCase{"RectangleOverlapBelow",
                      Rectangle(0, 0, 10, 10),
                      Rectangle(2, 8, 10, 10),
                      true,
                      {0, -1},
                      {0, 1}},
        CollisionCase{"EqualRectangleOverlapsChooseTheVerticalAxis",
                      Rectangle(0, 0, 10, 10),
                      Rectangle(5, 5, 10, 10),
                      true,
                      {0, -1},
                      {0, 1}}),
    [](const ::testing::TestParamInfo<CollisionCase>& info) { return info.param.name; });

TEST(ColliderTest, AMissClearsNormalsLeftByAnEarlierHit)
{
    const auto a = Make(Circle(0, 0, 10));
    const auto b = Make(Circle(5, 0, 10));
    const auto far = Make(Circle(100, 0, 10));
    ASSERT_TRUE(a->GetCollider()->CheckCollision(b->GetCollider()));
    // Makes sure there is a normal to clear; without it the last check could pass on a value that
    // was zero all along.
    ASSERT_FALSE(a->GetCollider()->GetNormal() == 0.0f);
    EXPECT_FALSE(a->GetCollider()->CheckCollision(far->GetCollider()));
    EXPECT_TRUE(a->GetCollider()->GetNormal() == 0.0f);
}

TEST(ColliderTest, ATestAgainstAColliderWithoutAShapeMissesAndKeepsBothNormals)
{
    const auto a = Make(Circle(0, 0, 10));
    const auto b = Make(Circle(5, 0, 10));
    ASSERT_TRUE(a->GetCollider()->CheckCollision(b->GetCollider()));
    // Never initialised, so it has no parent and its type stays None.
    CircleCollider unset;
    EXPECT_EQ(unset.GetColliderType(), ColliderType::None);
    EXPECT_FALSE(a->GetCollider()->CheckCollision(static_cast<Collider*>(&unset)));
    // Still the normal from the hit on b. Unlike a miss between two real shapes, this call returns
    // before touching either normal.
    EXPECT_VECTOR_NEAR(a->GetCollider()->GetNormal(), -1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(unset.GetNormal() == 0.0f);
}

TEST(ColliderTest, CirclesMeasureTheirParentsCurrentRadius)
{
    // The stored radius is only refreshed through SetParentRadius; the test
    // reads the shapes themselves.
    GameObject a;
    GameObject b;
    ASSERT_TRUE(a.Init(Vector2<float>(0, 0), 10.0f, sf::Color::White));
    ASSERT_TRUE(b.Init(Vector2<float>(30, 0), 10.0f, sf::Color::White));
    EXPECT_FALSE(a.GetCollider()->CheckCollision(b.GetCollider()));
    // The qualified call runs Entity's version and so bypasses any GameObject override, leaving
    // the collider's stored radius at 10.
    a.Entity::SetRadius(25.0f); // the shape grows from its top-left corner
    a.GetCollider()->UpdatePosition();
    // The top-left corner stays at (-10, -10), so the centre moves to (15, 15), about 21.2 from b.
    // The radii now add up to 35, which hits; with the stored 10 they would add up to 20 and miss.
    EXPECT_TRUE(a.GetCollider()->CheckCollision(b.GetCollider()));
}

TEST(ColliderTest, InitTakesTheParentsGeometryAndIsRefusedTwice)
{
    GameObject circle;
    ASSERT_TRUE(circle.Init(Vector2<float>(7, 9), 4.0f, sf::Color::White));
    auto* collider = static_cast<CircleCollider*>(circle.GetCollider());
    EXPECT_EQ(collider->GetColliderType(), ColliderType::Circle);
    EXPECT_EQ(collider->GetResponse(), CollisionResponse::Passive);
    EXPECT_FLOAT_EQ(collider->GetRadius(), 4.0f);
    EXPECT_VECTOR_NEAR(collider->GetPosition(), 7.0f, 9.0f, 0.0f);
    // The object's own Init has already set up this collider, so the second attempt fails and must
    // leave the response Passive rather than Block.
    EXPECT_FALSE(collider->Init(&circle, CollisionResponse::Block));
    EXPECT_EQ(collider->GetResponse(), CollisionResponse::Passive);

    GameObject box;
    ASSERT_TRUE(box.Init(Vector2<float>(10, 10), Vector2<float>(8, 4), sf::Color::White));
    auto* boxCollider = static_cast<RectangleCollider*>(box.GetCollider());
    EXPECT_EQ(boxCollider->GetColliderType(), ColliderType::Rectangle);
    // A rectangle collider reports its top-left corner, (10 - 4, 10 - 2), whereas the circle above
    // reports its centre.
    EXPECT_VECTOR_NEAR(boxCollider->GetPosition(), 6.0f, 8.0f, 0.0f);
    EXPECT_VECTOR_NEAR(boxCollider->GetSize(), 8.0f, 4.0f, 0.0f);
}

TEST(ColliderTest, InitWithoutAParentIsRefused)
{
    RectangleCollider collider;
    // The expectation runs inside the capture, so the refusal and its message come from the same
    // call.
    const std::string errors =
        CaptureStderrOf([&] { EXPECT_FALSE(collider.Init(nullptr, CollisionResponse::Block)); });
    EXPECT_EQ(errors, "Failed to assign pointer.\n");
    // A refused Init leaves the collider as shapeless as it was before.
    EXPECT_EQ(collider.GetColliderType(), ColliderType::None);
}

TEST(ColliderTest, ResizeForTheWrongKindIsReportedOnStandardOutput)
{
    GameObject circle;
    GameObject box;
    ASSERT_TRUE(circle.Init(Vector2<float>(0, 0), 4.0f, sf::Color::White));
    ASSERT_TRUE(box.Init(Vector2<float>(0, 0), Vector2<float>(8, 4), sf::Color::White));
    // Each object gets the resize meant for the other kind, and the messages must appear in the
    // order of the calls.
    const std::string output = CaptureStdoutOf(
        [&]
        {
            circle.GetCollider()->SetParentSize(Vector2<float>(5, 5));
            box.GetCollider()->SetParentRadius(5.0f);
        });
    EXPECT_EQ(output, "Error: SetParentSize not available in this derived class\n"
                      "Error: SetParentRadius not available in this derived class\n");
    // The refused resizes must also leave the geometry from Init in place.
    EXPECT_FLOAT_EQ(static_cast<CircleCollider*>(circle.GetCollider())->GetRadius(), 4.0f);
    EXPECT_VECTOR_NEAR(static_cast<RectangleCollider*>(box.GetCollider())->GetSize(), 8.0f, 4.0f,
                       0.0f);
}

TEST(ColliderTest, TheColliderFollowsItsObjectsMovesAndResizes)
{
    GameObject box;
    ASSERT_TRUE(box.Init(Vector2<float>(10, 10), Vector2<float>(8, 4), sf::Color::White));
    // Resized before the move so that the position below depends on the new size.
    box.SetSize(Vector2<float>(20, 20));
    EXPECT_VECTOR_NEAR(static_cast<RectangleCollider*>(box.GetCollider())->GetSize(), 20.0f, 20.0f,
                       0.0f);
    box.SetPosition(Vector2<float>(50, 50), Vector2<float>(0.5f, 0.5f));
    // Centring a 20 by 20 box on (50, 50) puts its corner at (40, 40); the old 8 by 4 size would
    // have given (46, 48).
    EXPECT_VECTOR_NEAR(box.GetCollider()->GetPosition(), 40.0f, 40.0f, 0.0f);
}
