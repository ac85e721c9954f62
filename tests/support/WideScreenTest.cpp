#include "DesktopTools.h"
#include "ProcessDisplay.h"
#include "TempDirectory.h"
#include "TestProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Two full-HD windows of other programs side by side on a screen twice as
// wide, as a match of two game windows has them.
class WideScreenTest : public testing::Test
{
protected:
    // Starts a window program and puts its window at the given left edge.
    // The windowing library centres a new window using the screen's width
    // for both axes, which on this screen puts it below the bottom edge, and
    // it does not return from creating the window until the window shows:
    // the program waits until its window is moved.
    sf::WindowHandle StartWindow(TestProcess& program, const std::string& colour, int red,
                                 int green, int blue, int left)
    {
        const std::vector<sf::WindowHandle> before = DesktopTools::FindWindows("Wide");
        EXPECT_TRUE(program.Start(
            DESKTOP_TEST_WINDOW_PATH,
            {"Wide", std::to_string(red), std::to_string(green), std::to_string(blue)}, {},
            folder.Path() + "/" + colour + ".out", folder.Path() + "/" + colour + ".err"));
        sf::WindowHandle window = 0;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                for (sf::WindowHandle found : DesktopTools::FindWindows("Wide"))
                {
                    if (std::find(before.begin(), before.end(), found) == before.end())
                    {
                        window = found;
                    }
                }
                return window != 0;
            },
            20000));
        EXPECT_TRUE(DesktopTools::MoveWindow(window, left, 0));
        return window;
    }

    XvfbDisplay& display = DesktopTools::ProcessDisplay(3840, 1080);
    TempDirectory folder;
};

TEST_F(WideScreenTest, TwoFullHdWindowsShowSideBySideAndCloseOnRequest)
{
    ASSERT_TRUE(display.IsReady());
    sf::Image screen;
    ASSERT_TRUE(DesktopTools::CaptureScreen(screen));
    EXPECT_EQ(screen.getSize(), sf::Vector2u(3840, 1080));

    TestProcess redProgram;
    TestProcess greenProgram;
    const sf::WindowHandle red = StartWindow(redProgram, "red", 255, 0, 0, 0);
    const sf::WindowHandle green = StartWindow(greenProgram, "green", 0, 255, 0, 1920);
    ASSERT_NE(red, 0u);
    ASSERT_NE(green, 0u);
    EXPECT_EQ(DesktopTools::FindWindows("Wide").size(), 2u);

    sf::IntRect rect;
    ASSERT_TRUE(DesktopTools::GetWindowRect(green, rect));
    EXPECT_EQ(rect, sf::IntRect(1920, 0, 1920, 1080));

    // Each colour fills exactly its half of the screen.
    DesktopTools::ColorSpot redSpot;
    DesktopTools::ColorSpot greenSpot;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return DesktopTools::FindColorOnScreen(sf::Color::Red, redSpot) &&
                   DesktopTools::FindColorOnScreen(sf::Color::Green, greenSpot) &&
                   redSpot.count == 1920 * 1080 && greenSpot.count == 1920 * 1080;
        },
        10000))
        << redSpot.count << " red and " << greenSpot.count << " green pixels";
    EXPECT_DOUBLE_EQ(redSpot.meanX, 959.5);
    EXPECT_DOUBLE_EQ(greenSpot.meanX, 2879.5);
    EXPECT_DOUBLE_EQ(greenSpot.meanY, 539.5);

    sf::Image greenWindow;
    ASSERT_TRUE(DesktopTools::CaptureWindow(green, greenWindow));
    EXPECT_EQ(DesktopTools::FindColor(greenWindow, sf::Color::Green).count, 1920 * 1080);

    ASSERT_TRUE(DesktopTools::RequestClose(green));
    EXPECT_EQ(greenProgram.WaitForExit(10000), 0);
    EXPECT_TRUE(redProgram.IsRunning()) << "only the window asked closes";
    ASSERT_TRUE(DesktopTools::RequestClose(red));
    EXPECT_EQ(redProgram.WaitForExit(10000), 0) << ReadWholeFile(folder.Path() + "/red.err");
}
} // namespace
