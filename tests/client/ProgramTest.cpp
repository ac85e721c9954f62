#include "DesktopTools.h"
#include "ProgramPaths.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// The real ArenaClient on a private X server, with no Server running and its
// logs in a temporary folder.
class ArenaClientWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(client.Start(ProgramPaths::ArenaClient(), {},
                                 {{"DISPLAY", display.Name()},
                                  {"XDG_DATA_HOME", folder.Path()},
                                  {"XDG_CONFIG_HOME", folder.Path()}},
                                 folder.Path() + "/stdout.txt", folder.Path() + "/stderr.txt"));
        ASSERT_TRUE(
            WaitUntil([&] { return (window = DesktopTools::FindWindow("Zentrofa")) != 0; }, 20000))
            << ReadWholeFile(folder.Path() + "/stderr.txt");
        ASSERT_TRUE(WaitUntil([&] { return DesktopTools::IsShown(window); }, 10000));
    }

    void TearDown() override
    {
        if (client.IsRunning())
        {
            DesktopTools::KeyUp("d");
            client.Stop();
        }
    }

    // Mean x of the avatar's pixels, relative to the window's centre.
    double AvatarOffset()
    {
        sf::IntRect rect;
        DesktopTools::ColorSpot avatar;
        EXPECT_TRUE(DesktopTools::GetWindowRect(window, rect));
        EXPECT_TRUE(WaitUntil(
            [&] { return DesktopTools::FindColorOnScreen(sf::Color::Blue, avatar); }, 30000));
        // Pixel centres: a shape centred on the window's middle line averages
        // half a pixel to its left.
        return avatar.meanX + 0.5 - (rect.left + rect.width / 2.0);
    }

    // Waits until the avatar is shown where the expectation wants it.
    bool AvatarShown(const std::function<bool(double)>& expectation, double& offset)
    {
        return WaitUntil(
            [&]
            {
                offset = AvatarOffset();
                return expectation(offset);
            },
            5000);
    }

    XvfbDisplay display;
    TempDirectory folder;
    TestProcess client;
    sf::WindowHandle window = 0;
};
} // namespace

TEST_F(ArenaClientWindowTest, OpensItsWindowAtFullHdWithItsTitle)
{
    sf::IntRect rect;
    ASSERT_TRUE(DesktopTools::GetWindowRect(window, rect));
    EXPECT_EQ(rect.width, 1920);
    EXPECT_EQ(rect.height, 1080);
    EXPECT_TRUE(DesktopTools::Xdotool("search --name '^Zentrofa$'"));
    EXPECT_TRUE(WaitUntilFileContains(folder.Path() + "/stdout.txt",
                                      "[DEBUG] D\xC3\xA9"
                                      "but de MainScene::Init()\n",
                                      5000));
    EXPECT_TRUE(client.IsRunning()) << "runs without a Server";
}

// The camera centres the view on the avatar every frame, but the avatar is
// drawn before the camera: while it moves it shows one frame's step ahead of
// the centre (200 units per second, 2.4 pixels per unit across).
TEST_F(ArenaClientWindowTest, HoldingDMovesTheBlueAvatarRightOnTheScreen)
{
    ASSERT_TRUE(DesktopTools::Focus(window));
    double offset = 0;
    const auto centred = [](double at) { return std::abs(at) < 1.0; };
    ASSERT_TRUE(AvatarShown(centred, offset)) << "at rest the avatar is centred: " << offset;

    ASSERT_TRUE(DesktopTools::KeyDown("d"));
    const bool movedRight = AvatarShown([](double at) { return at > 4.0; }, offset);
    ASSERT_TRUE(DesktopTools::KeyUp("d"));
    EXPECT_TRUE(movedRight) << "while D is held the avatar is shown at " << offset;

    EXPECT_TRUE(AvatarShown(centred, offset)) << "centred again once D is released: " << offset;
}

TEST_F(ArenaClientWindowTest, ClosingTheWindowEndsTheProgramWithCodeZero)
{
    double offset = 0;
    // The game loop runs: the camera has centred the avatar.
    ASSERT_TRUE(AvatarShown([](double at) { return std::abs(at) < 1.0; }, offset));
    ASSERT_TRUE(DesktopTools::RequestClose(window));
    // However slow the machine, a program that ends does so well within this;
    // -1 means it still ran, its loop deaf to the close request.
    EXPECT_EQ(client.WaitForExit(30000), 0) << ReadWholeFile(folder.Path() + "/stderr.txt");
    EXPECT_FALSE(client.IsRunning());
}
