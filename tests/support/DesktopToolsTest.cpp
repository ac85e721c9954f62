/*
 * Checks the desktop helpers against two real windows of the test process that share one title.
 * The fixture waits for the X server, opens both windows and paints them in different colours, so
 * that a colour found on the screen tells which window is there. The tests address windows by
 * their X ids and compare what the helpers report with what SFML itself sees: ids, focus, events
 * and pixels. Effects that may arrive later are polled with a limit, and the events that prove
 * them are taken from the window's own queue.
 */
#include "DesktopTools.h"
#include "PinGraphicsDrivers.h"
#include "ProcessDisplay.h"
#include "TestProcess.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// Two windows of this process with one title, on the process's X server.
class DesktopToolsTest : public testing::Test
{
protected:
    // The assertions are fatal: when the display or a window is missing, the test body does not
    // run on a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        for (sf::RenderWindow* window : {&left, &right})
        {
            window->create(sf::VideoMode(800, 600), "Twin");
            ASSERT_TRUE(window->isOpen());
        }
        DesktopTools::PinGraphicsDrivers();
        Paint(left, sf::Color::Red);
        Paint(right, sf::Color::Green);
    }

    // Fills the whole window, so its colour covers exactly 800 * 600 pixels and counts can be
    // compared for equality.
    static void Paint(sf::RenderWindow& window, const sf::Color& colour)
    {
        window.clear(colour);
        window.display();
    }

    // Handles the window's events until one satisfies the test.
    static bool WaitForEvent(sf::RenderWindow& window,
                             const std::function<bool(const sf::Event&)>& test)
    {
        // An empty queue only ends one attempt, and the polling tries again until the limit.
        // Events up to and including the match are consumed, and later ones stay queued for the
        // next call, so successive waits check order as well.
        return WaitUntil(
            [&]
            {
                sf::Event event;
                while (window.pollEvent(event))
                {
                    if (test(event))
                    {
                        return true;
                    }
                }
                return false;
            },
            5000);
    }

    // A successful request is not enough: the geometry is read back until position and size both
    // match, so later pixel checks do not run against the old place.
    bool MovedTo(sf::WindowHandle window, int x, int y)
    {
        sf::IntRect rect;
        return DesktopTools::MoveWindow(window, x, y) &&
               WaitUntil(
                   [&] {
                       return DesktopTools::GetWindowRect(window, rect) &&
                              rect == sf::IntRect(x, y, 800, 600);
                   },
                   5000);
    }

    // Declared before the windows because members are initialised in this order: the process's
    // display is asked for before either window object exists.
    XvfbDisplay& display = DesktopTools::ProcessDisplay();
    sf::RenderWindow left;
    sf::RenderWindow right;
};

TEST_F(DesktopToolsTest, FindsEveryWindowOfATitleAndNoneOfAnother)
{
    // The helper reports stacking order, which this test does not fix, so both lists are sorted
    // before they are compared.
    std::vector<sf::WindowHandle> found = DesktopTools::FindWindows("Twin");
    std::sort(found.begin(), found.end());
    std::vector<sf::WindowHandle> expected = {left.getSystemHandle(), right.getSystemHandle()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_NE(DesktopTools::FindWindow("Twin"), 0u);

    EXPECT_TRUE(DesktopTools::FindWindows("Twi").empty()) << "titles match whole";
    EXPECT_EQ(DesktopTools::FindWindow("Nothing"), 0u);
}

TEST_F(DesktopToolsTest, MovedWindowsShowTheirOwnPixelsWhereTheyAre)
{
    ASSERT_TRUE(MovedTo(left.getSystemHandle(), 0, 0));
    ASSERT_TRUE(MovedTo(right.getSystemHandle(), 1000, 100));
    EXPECT_TRUE(DesktopTools::IsShown(right.getSystemHandle()));
    // Painted again after the move, since X need not keep the pixels of a part that another window
    // covered.
    Paint(left, sf::Color::Red);
    Paint(right, sf::Color::Green);

    DesktopTools::ColorSpot green;
    ASSERT_TRUE(
        WaitUntil([&] { return DesktopTools::FindColorOnScreen(sf::Color::Green, green); }, 5000));
    // All 480000 pixels are counted only if nothing covers the window and no other pixel on the
    // screen is pure green.
    EXPECT_EQ(green.count, 800 * 600);
    // The mean of pixel indices 1000 to 1799 and 100 to 699.
    EXPECT_DOUBLE_EQ(green.meanX, 1399.5);
    EXPECT_DOUBLE_EQ(green.meanY, 399.5);

    sf::Color colour;
    // The left window spans columns 0 to 799 and rows 0 to 599, so this is its last pixel and
    // column 800 is the first one outside.
    ASSERT_TRUE(DesktopTools::ReadPixel(799, 599, colour));
    EXPECT_EQ(colour, sf::Color::Red);
    ASSERT_TRUE(DesktopTools::ReadPixel(800, 599, colour));
    EXPECT_EQ(colour, sf::Color::Black) << "the screen's background";

    sf::Image area;
    // The area starts 10 pixels above and left of the green window: its pixel (9, 9) is screen
    // pixel (999, 99), still background, and (10, 10) is (1000, 100), the window's corner.
    ASSERT_TRUE(DesktopTools::CaptureArea(sf::IntRect(990, 90, 20, 20), area));
    ASSERT_EQ(area.getSize(), sf::Vector2u(20, 20));
    EXPECT_EQ(area.getPixel(9, 9), sf::Color::Black);
    EXPECT_EQ(area.getPixel(10, 10), sf::Color::Green);

    sf::Image window;
    ASSERT_TRUE(DesktopTools::CaptureWindow(left.getSystemHandle(), window));
    ASSERT_EQ(window.getSize(), sf::Vector2u(800, 600));
    EXPECT_EQ(DesktopTools::FindColor(window, sf::Color::Red).count, 800 * 600);
}

TEST_F(DesktopToolsTest, FocusGoesToTheWindowAskedForOrToNone)
{
    ASSERT_TRUE(DesktopTools::Focus(right.getSystemHandle()));
    EXPECT_TRUE(right.hasFocus());
    EXPECT_FALSE(left.hasFocus());
    ASSERT_TRUE(DesktopTools::Focus(left.getSystemHandle()));
    EXPECT_TRUE(left.hasFocus());
    EXPECT_FALSE(right.hasFocus());
    ASSERT_TRUE(DesktopTools::FocusNothing());
    EXPECT_FALSE(left.hasFocus());
    EXPECT_FALSE(right.hasFocus());
}

TEST_F(DesktopToolsTest, KeysAndTextReachTheFocusedWindow)
{
    ASSERT_TRUE(DesktopTools::Focus(right.getSystemHandle()));
    ASSERT_TRUE(DesktopTools::KeyDown("d"));
    EXPECT_TRUE(WaitForEvent(
        right, [](const sf::Event& event)
        { return event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::D; }));
    ASSERT_TRUE(DesktopTools::KeyUp("d"));
    EXPECT_TRUE(WaitForEvent(
        right, [](const sf::Event& event)
        { return event.type == sf::Event::KeyReleased && event.key.code == sf::Keyboard::D; }));

    // Waiting for the release also discards the press and the text event of this key, so neither
    // ends up in the characters collected below.
    ASSERT_TRUE(DesktopTools::Key("Return"));
    EXPECT_TRUE(WaitForEvent(
        right, [](const sf::Event& event)
        { return event.type == sf::Event::KeyReleased && event.key.code == sf::Keyboard::Enter; }));

    ASSERT_TRUE(DesktopTools::Type("q'"));
    std::vector<sf::Uint32> typed;
    EXPECT_TRUE(WaitForEvent(right,
                             [&](const sf::Event& event)
                             {
                                 if (event.type == sf::Event::TextEntered)
                                 {
                                     typed.push_back(event.text.unicode);
                                 }
                                 // Other events, such as the key presses, leave the size alone;
                                 // the wait ends at the second character. After a timeout the
                                 // comparison below shows what did arrive.
                                 return typed.size() == 2;
                             }));
    EXPECT_EQ(typed, (std::vector<sf::Uint32>{'q', '\''})) << "quotes reach it unharmed";
}

TEST_F(DesktopToolsTest, AClickFocusesTheWindowAndLandsOnThePixel)
{
    // The other window gets the focus first, so the check after the click proves that the click
    // moved it.
    ASSERT_TRUE(DesktopTools::Focus(left.getSystemHandle()));
    ASSERT_TRUE(DesktopTools::Click(right.getSystemHandle(), 120, 45, 3));
    EXPECT_TRUE(right.hasFocus());
    EXPECT_TRUE(WaitForEvent(right,
                             [](const sf::Event& event)
                             {
                                 return event.type == sf::Event::MouseButtonPressed &&
                                        event.mouseButton.button == sf::Mouse::Right &&
                                        event.mouseButton.x == 120 && event.mouseButton.y == 45;
                             }));
}

TEST_F(DesktopToolsTest, TheCloseRequestReachesOnlyThatWindow)
{
    ASSERT_TRUE(DesktopTools::RequestClose(right.getSystemHandle()));
    EXPECT_TRUE(WaitForEvent(right, [](const sf::Event& event)
                             { return event.type == sf::Event::Closed; }));
    // The right window has its event by now; the left queue is drained to show that the shared
    // title did not send the request there too.
    sf::Event event;
    while (left.pollEvent(event))
    {
        EXPECT_NE(event.type, sf::Event::Closed);
    }
}
} // namespace
