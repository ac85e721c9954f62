/*
 * Checks the geometry of circle and rectangle shapes, and what happens when an operation meant for
 * one kind is called on the other. Init takes the centre, while positions are read and set through
 * anchors of the bounding box; resizing holds the top left corner, so the centre moves. The calls
 * on the wrong kind are a table of cases run by one parameterised test, which captures the error
 * stream around the call, compares it with the exact text expected and then checks that both
 * shapes are as Init left them.
 */
#include "CapturedOutput.h"
#include "Engine/CircleShape.h"
#include "Engine/RectangleShape.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
} // namespace

TEST(CircleShapeTest, InitPlacesTheCentreAndAnchorsSpanTheBoundingSquare)
{
    Vorn::CircleShape circle;
    ASSERT_TRUE(circle.Init(Vector2<float>(100.0f, 100.0f), 10.0f));
    // The bounding square reaches one radius from the centre each way: 100 - 10 = 90 and 100 + 10
    // = 110.
    EXPECT_VECTOR_NEAR(circle.GetPosition(kTopLeft), 90.0f, 90.0f, 0.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kCenter), 100.0f, 100.0f, 0.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kBottomRight), 110.0f, 110.0f, 0.0f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 10.0f);
    // Init was given no point count, so this is the default one.
    EXPECT_EQ(circle.GetPointCount(), 30u);
}

TEST(CircleShapeTest, SetPositionAtTheBottomRightAnchorMovesTheTopLeftCorner)
{
    Vorn::CircleShape circle;
    ASSERT_TRUE(circle.Init(Vector2<float>(50.0f, 50.0f), 5.0f));
    // The bottom right corner goes to the origin, and the square is 10 wide, so the top left
    // corner lands at -10 on both axes.
    circle.SetPosition(0.0f, 0.0f, kBottomRight);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kTopLeft), -10.0f, -10.0f, 0.0f);
}

TEST(CircleShapeTest, ResizingKeepsTheTopLeftCorner)
{
    Vorn::CircleShape circle;
    ASSERT_TRUE(circle.Init(Vector2<float>(100.0f, 100.0f), 10.0f));
    // The corner stays at 90 and the new radius is 20, so the centre shifts from 100 to 110.
    circle.SetRadius(20.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kTopLeft), 90.0f, 90.0f, 0.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kCenter), 110.0f, 110.0f, 0.0f);
}

TEST(CircleShapeTest, SecondInitIsRefusedSilentlyAndKeepsTheFirstDrawable)
{
    Vorn::CircleShape circle;
    ASSERT_TRUE(circle.Init(Vector2<float>(100.0f, 100.0f), 10.0f));
    // Kept to compare after the second Init: the same pointer means that the drawable was not
    // replaced, and callers who hold it may go on using it.
    const sf::CircleShape* drawable = circle.GetSfShape();
    const std::string errors =
        CaptureStderrOf([&] { EXPECT_FALSE(circle.Init(Vector2<float>(0.0f, 0.0f), 3.0f)); });
    // Refusing a repeated Init is reported by the return value alone, unlike an Init of the wrong
    // kind, which also writes a message.
    EXPECT_EQ(errors, "");
    EXPECT_EQ(circle.GetSfShape(), drawable);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 10.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kCenter), 100.0f, 100.0f, 0.0f);
}

TEST(RectangleShapeTest, InitPlacesTheCentreAndResizingKeepsTheTopLeftCorner)
{
    Vorn::RectangleShape rectangle;
    // Position first, then size: half of 40 by 20 around (100, 50) gives the corners (80, 40) and
    // (120, 60).
    ASSERT_TRUE(rectangle.Init(Vector2<float>(100.0f, 50.0f), Vector2<float>(40.0f, 20.0f)));
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kTopLeft), 80.0f, 40.0f, 0.0f);
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kBottomRight), 120.0f, 60.0f, 0.0f);

    // Only the width changes, from 40 to 80. The corner stays at (80, 40), so the centre becomes
    // 80 + 40 = 120 across and stays at 50 down.
    rectangle.SetSize(Vector2<float>(80.0f, 20.0f));
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kTopLeft), 80.0f, 40.0f, 0.0f);
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kCenter), 120.0f, 50.0f, 0.0f);
    EXPECT_VECTOR_NEAR(rectangle.GetSize(), 80.0f, 20.0f, 0.0f);
}

TEST(RectangleShapeTest, TheDrawableKeepsItsPositionUntilDrawn)
{
    Vorn::RectangleShape rectangle;
    ASSERT_TRUE(rectangle.Init(Vector2<float>(100.0f, 50.0f), Vector2<float>(40.0f, 20.0f)));
    rectangle.SetPosition(Vector2<float>(0.0f, 0.0f), kTopLeft);
    // Nothing has been drawn yet: the drawable still stands at its origin.
    EXPECT_EQ(rectangle.GetSfShape()->getPosition(), sf::Vector2f(0.0f, 0.0f));
    // Init alone would have left this corner at (80, 40), so the shape itself has taken the new
    // position although its drawable waits for a draw.
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kTopLeft), 0.0f, 0.0f, 0.0f);
}

// Operations of the other kind of shape: each complains on the error stream,
// without a line end, and answers a neutral value.
struct WrongKindCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // Receives both shapes, so that one signature fits all cases; a case leaves the shape it does
    // not need unnamed.
    std::function<void(Vorn::CircleShape&, Vorn::RectangleShape&)> call;
    // The whole error output expected, not a part of it: a line end or an extra message fails the
    // case.
    const char* message;
};

class WrongKindTest : public ::testing::TestWithParam<WrongKindCase>
{
};

TEST_P(WrongKindTest, ComplainsWithoutALineEndAndChangesNothing)
{
    Vorn::CircleShape circle;
    Vorn::RectangleShape rectangle;
    ASSERT_TRUE(circle.Init(Vector2<float>(10.0f, 10.0f), 5.0f));
    ASSERT_TRUE(rectangle.Init(Vector2<float>(10.0f, 10.0f), Vector2<float>(4.0f, 2.0f)));

    // The shapes are set up before the capture starts, so only what the case itself writes is
    // compared.
    const std::string errors = CaptureStderrOf([&] { GetParam().call(circle, rectangle); });
    EXPECT_EQ(errors, GetParam().message);
    // These are the values given to Init above; an edit on the wrong kind that took effect would
    // show in one of them.
    EXPECT_FLOAT_EQ(circle.GetRadius(), 5.0f);
    EXPECT_VECTOR_NEAR(circle.GetPosition(kCenter), 10.0f, 10.0f, 0.0f);
    EXPECT_VECTOR_NEAR(rectangle.GetSize(), 4.0f, 2.0f, 0.0f);
    EXPECT_VECTOR_NEAR(rectangle.GetPosition(kCenter), 10.0f, 10.0f, 0.0f);
}

// Each entry becomes a test of its own, such as
// Shapes/WrongKindTest.ComplainsWithoutALineEndAndChangesNothing/SizeOfACircle. A new operation
// that only one kind supports needs just another entry here.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WrongKindTest,
    ::testing::Values(WrongKindCase{"SizeOfACircle",
                                    [](Vorn::CircleShape& circle, Vorn::RectangleShape&)
                                    {
                                        const Vector2<float> size = circle.GetSize();
                                        EXPECT_TRUE(size == 0.0f);
                                    },
                                    "This is not a rectangle shape, cannot get size."},
                      WrongKindCase{"ResizeACircle",
                                    [](Vorn::CircleShape& circle, Vorn::RectangleShape&)
                                    { circle.SetSize(Vector2<float>(1.0f, 1.0f)); },
                                    "This is not a rectangle shape, cannot edit size."},
                      WrongKindCase{"RectangleInitOnACircle",
                                    [](Vorn::CircleShape& circle, Vorn::RectangleShape&) {
                                        // Two vectors select the rectangle's form of Init. The
                                        // circle is already initialised, yet the answer is the
                                        // complaint about its kind and not the silent refusal of a
                                        // second Init.
                                        EXPECT_FALSE(circle.Init(Vector2<float>(0.0f, 0.0f),
                                                                 Vector2<float>(1.0f, 1.0f)));
                                    },
                                    "This is not a rectangle shape."},
                      WrongKindCase{"RadiusOfARectangle",
                                    [](Vorn::CircleShape&, Vorn::RectangleShape& rectangle)
                                    { EXPECT_EQ(rectangle.GetRadius(), 0.0f); },
                                    "This is not a circle shape, cannot get radius."},
                      WrongKindCase{"PointCountOfARectangle",
                                    [](Vorn::CircleShape&, Vorn::RectangleShape& rectangle)
                                    { EXPECT_EQ(rectangle.GetPointCount(), 0u); },
                                    "This is not a circle shape, cannot get pointCount."},
                      WrongKindCase{"RadiusAndPointCountEditsRunTogether",
                                    [](Vorn::CircleShape&, Vorn::RectangleShape& rectangle)
                                    {
                                        // Two calls in one case show what the missing line end
                                        // means: the second message follows the first directly,
                                        // with no separator between them.
                                        rectangle.SetRadius(3.0f);
                                        rectangle.SetPointCount(4);
                                    },
                                    "This is not a circle shape, cannot edit radius."
                                    "This is not a circle shape, cannot edit pointCount."},
                      WrongKindCase{"CircleInitOnARectangle",
                                    [](Vorn::CircleShape&, Vorn::RectangleShape& rectangle) {
                                        // A vector and a single number select the circle's form of
                                        // Init, the mirror of the case above.
                                        EXPECT_FALSE(
                                            rectangle.Init(Vector2<float>(0.0f, 0.0f), 1.0f));
                                    },
                                    "This is not a circle shape."}),
    [](const ::testing::TestParamInfo<WrongKindCase>& info) { return info.param.name; });
