#include "DesktopTools.h"
#include "Objects/DummyEntity.h"
#include "PixelChecks.h"
#include "PositionChecks.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

namespace
{
const sf::Color kYellow(255, 255, 0);
const sf::Color kMagenta(255, 0, 255);

class DummyWindow : public WindowFrameTest
{
protected:
    DummyWindow() : WindowFrameTest(1000, 800) {}
};

TEST_F(DummyWindow, SquareShowsItsColliderOutlineInMagenta)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(500.0f, 500.0f), true));
    window.clear(sf::Color::Black);
    dummy.Draw(&window);
    window.display();

    // The yellow square covers pixels 95 to 104; the outline of the 10 by 10
    // collider, one pixel thick, lies just outside it.
    ExpectPixels(Capture(), {
                                {95, 95, kYellow},
                                {104, 104, kYellow},
                                {100, 100, kYellow},
                                {94, 100, kMagenta},
                                {105, 100, kMagenta},
                                {100, 94, kMagenta},
                                {100, 105, kMagenta},
                                {94, 94, kMagenta},
                                {105, 105, kMagenta},
                                {93, 100, sf::Color::Black},
                                {106, 100, sf::Color::Black},
                                {100, 93, sf::Color::Black},
                                {100, 106, sf::Color::Black},
                            });
}

TEST_F(DummyWindow, CircleShowsItsColliderOutlineInMagenta)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(), false));
    window.clear(sf::Color::Black);
    dummy.Draw(&window);
    window.display();

    // Radius 20 around (100, 100); the circles' top and bottom points are
    // vertices, so the outline crosses rows 79 and 120 there.
    ExpectPixels(Capture(), {
                                {100, 100, kYellow},
                                {100, 81, kYellow},
                                {100, 118, kYellow},
                                {100, 79, kMagenta},
                                {100, 120, kMagenta},
                                {100, 77, sf::Color::Black},
                                {100, 122, sf::Color::Black},
                                {123, 100, sf::Color::Black},
                                {77, 100, sf::Color::Black},
                            });
}

// With the game window focused the dummy's own key reading counts a key from
// its first frame down; without the focus only the handlers move it, from
// the second frame on.
TEST_F(DummyWindow, OwnKeyReadingNeedsTheGameWindowsFocus)
{
    DummyEntity* dummy = new DummyEntity();
    ASSERT_TRUE(dummy->Init(Vector2<float>(), true));
    manager->SpawnGameObject(dummy);

    ASSERT_TRUE(DesktopTools::Focus(handle));
    ASSERT_TRUE(window.hasFocus());
    input.Hold({'D'});
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 102.0f);
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 104.0f);

    // Focus lost with D released then pressed again: the first frame keeps
    // the velocity the release handler left (none), the next one moves.
    ASSERT_TRUE(DesktopTools::FocusNothing());
    ASSERT_FALSE(window.hasFocus());
    input.Hold({});
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 104.0f);
    input.Hold({'D'});
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 104.0f);
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 106.0f);
}
} // namespace
