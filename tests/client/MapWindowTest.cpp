/*
 * Draws the map and its minimap into a real window and checks the captured pixels. Two tests
 * clear, draw and display by themselves; the window is as large as the map, so a world position is
 * also a pixel position. The last test lets the game manager run and draw whole frames, and there
 * the camera's view decides where a world position lands, so the points are converted first.
 * Colours are compared exactly, so a blended edge pixel matches none of them.
 */
#include "CapturedOutput.h"
#include "Objects/Map.h"
#include "PixelChecks.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

namespace
{
const sf::Color kGreen(0, 255, 0);
const sf::Color kWhite(255, 255, 255);
// What shows inside the arena when the game manager draws the frame, where the other tests have
// their black clear colour.
const sf::Color kGrey(100, 100, 100);

// Init prints its progress to standard output; capturing it keeps the test log short, and only the
// success flag is passed on.
bool QuietInit(Map& map, float width, float height)
{
    bool result = false;
    CaptureStdoutOf([&] { result = map.Init(width, height); });
    return result;
}

int CountColor(const sf::Image& image, const sf::Color& color)
{
    int count = 0;
    for (unsigned y = 0; y < image.getSize().y; ++y)
    {
        for (unsigned x = 0; x < image.getSize().x; ++x)
        {
            count += image.getPixel(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

class MapWindow : public WindowFrameTest
{
protected:
    MapWindow() : WindowFrameTest(1000, 800) {}
};

TEST_F(MapWindow, DrawsItsBordersOnceInitialised)
{
    Map map;
    window.clear(sf::Color::Black);
    map.Draw(&window);
    window.display();
    // Before Init there are no borders, so Draw must leave all 800,000 pixels black.
    EXPECT_EQ(CountColor(Capture(), sf::Color::Black), 1000 * 800);

    ASSERT_TRUE(QuietInit(map, 1000.0f, 800.0f));
    window.clear(sf::Color::Black);
    map.Draw(&window);
    window.display();
    const sf::Image image = Capture();

    // The points come in pairs on both sides of an edge. A border from 0 to 20 covers pixels 0 to
    // 19, so 19 is green and 20 black; one that starts at 780 leaves 779 black.
    ExpectPixels(image, {
                            // top: (0, 0) to (1000, 20)
                            {0, 0, kGreen},
                            {500, 19, kGreen},
                            {500, 20, sf::Color::Black},
                            // bottom: (0, 780) to (1000, 800)
                            {500, 779, sf::Color::Black},
                            {500, 780, kGreen},
                            {999, 799, kGreen},
                            // left: (0, 0) to (20, 800)
                            {19, 400, kGreen},
                            {20, 400, sf::Color::Black},
                            // right: (980, 0) to (1000, 800)
                            {979, 400, sf::Color::Black},
                            {980, 400, kGreen},
                            {500, 400, sf::Color::Black},
                        });
    // The frame and nothing else: 2 x 1000 x 20 + 2 x 760 x 20 pixels.
    EXPECT_EQ(CountColor(image, kGreen), 2 * 1000 * 20 + 2 * 760 * 20);
}

TEST_F(MapWindow, MinimapShowsTheBordersAndThePlayerScaledInTheWorldCorner)
{
    Map map;
    ASSERT_TRUE(QuietInit(map, 1000.0f, 800.0f));
    window.clear(sf::Color::Black);
    // The player stands in the middle of the arena: 50 + 0.15 x 500 = 125 and 50 + 0.15 x 400 =
    // 110, the disc's centre below.
    map.DrawMinimap(&window, Vector2<float>(500.0f, 400.0f));
    window.display();
    const sf::Image image = Capture();

    // Scale 0.15 from (50, 50): the top border becomes 150 by 3 centred at
    // (125, 51.5), i.e. pixels 50 to 199 by 50 to 52; the bottom one 167 to
    // 169; the left one 3 by 120 from (50, 50); the right one from (197, 50).
    ExpectPixels(image, {
                            {50, 50, kGreen},
                            {199, 52, kGreen},
                            {120, 53, sf::Color::Black},
                            {120, 49, sf::Color::Black},
                            {200, 51, sf::Color::Black},
                            {49, 51, sf::Color::Black},
                            {120, 166, sf::Color::Black},
                            {120, 167, kGreen},
                            {120, 169, kGreen},
                            {120, 170, sf::Color::Black},
                            {52, 100, kGreen},
                            {53, 100, sf::Color::Black},
                            {196, 100, sf::Color::Black},
                            {197, 100, kGreen},
                            // The full-size borders are not drawn.
                            {500, 10, sf::Color::Black},
                            {10, 400, sf::Color::Black},
                        });
    // The corners belong to two borders but are counted once: each side adds 120 - 2 x 3 = 114
    // rows, so 900 + 684 = 1584 pixels in all.
    EXPECT_EQ(CountColor(image, kGreen), 2 * 150 * 3 + 2 * 3 * 114);

    // A white disc of radius 5 centred at (125, 110).
    int count = 0;
    double sumX = 0;
    double sumY = 0;
    for (unsigned y = 0; y < 800; ++y)
    {
        for (unsigned x = 0; x < 1000; ++x)
        {
            if (image.getPixel(x, y) == kWhite)
            {
                ++count;
                // Half a pixel is added to get the pixel's centre; the mean of all these centres
                // is then the centre of the disc.
                sumX += x + 0.5;
                sumY += y + 0.5;
                // Compares squared distances, with a limit of 6 instead of 5 to allow one pixel of
                // slack at the rim.
                EXPECT_LE((x + 0.5 - 125) * (x + 0.5 - 125) + (y + 0.5 - 110) * (y + 0.5 - 110),
                          6.0 * 6.0)
                    << x << ", " << y;
            }
        }
    }
    EXPECT_NEAR(count, 78.5, 8.0); // pi x 5 x 5
    // With no white pixel at all this would be 0 / 0, which is not a number and fails the check
    // too.
    EXPECT_NEAR(sumX / count, 125.0, 0.25);
    EXPECT_NEAR(sumY / count, 110.0, 0.25);

    // The borders themselves are left as they were.
    EXPECT_FLOAT_EQ(map.GetBorders()[0]->GetSize().x, 1000.0f);
    // The anchor (0.5, 0.5) asks for the border's centre: the top one is 20 high, so y is 10. A
    // minimap that scaled the borders in place would change both values.
    EXPECT_FLOAT_EQ(map.GetBorders()[0]->GetPosition(Vector2<float>(0.5f, 0.5f)).y, 10.0f);
}

// The whole game: the scene's player and camera, then the map, updated,
// collided and drawn by the game manager for a few frames.
TEST_F(MapWindow, LivesAmongTheGameManagersObjects)
{
    CapturedOutput out;
    ASSERT_TRUE(manager->Init());
    Map* map = new Map();
    ASSERT_TRUE(map->Init(1000.0f, 800.0f));
    manager->SpawnGameObject(map);
    for (int frame = 0; frame < 5; ++frame)
    {
        ASSERT_TRUE(Frame(20));
        manager->HandleEvents();
        manager->Draw();
    }
    // Capturing ends before the checks, so their failure messages do not go into the captured
    // text.
    out.End();

    // Two objects from the manager's Init and the map, which was spawned last and so stands at the
    // back.
    ASSERT_EQ(manager->GetGameObjects().size(), 3u);
    EXPECT_EQ(manager->GetGameObjects().back(), map);

    // The camera's view is in place: find the borders through it.
    const sf::Image image = Capture();
    // Uses the view the last Draw left on the window; world coordinates taken directly as pixels
    // would miss the borders once the camera has moved.
    const auto pixelOf = [&](float x, float y)
    { return window.mapCoordsToPixel(sf::Vector2f(x, y), window.getView()); };
    // Each point lies half-way through a border's thickness of 20, so rounding to whole pixels
    // cannot push it off the green.
    const sf::Vector2i leftBorder = pixelOf(10.0f, 300.0f);
    const sf::Vector2i topBorder = pixelOf(300.0f, 10.0f);
    const sf::Vector2i inside = pixelOf(300.0f, 300.0f);
    ExpectPixels(image, {
                            {leftBorder.x, leftBorder.y, kGreen},
                            {topBorder.x, topBorder.y, kGreen},
                            {inside.x, inside.y, kGrey},
                        });
}
} // namespace
