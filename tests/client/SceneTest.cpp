#include "CapturedOutput.h"
#include "DesktopTools.h"
#include "Managers/MainScene.h"
#include "Objects/Camera.h"
#include "Objects/Player.h"
#include "PositionChecks.h"
#include "TestProcess.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class SceneTest : public WindowFrameTest
{
};

} // namespace

TEST_F(SceneTest, InitLoadsTheMainSceneWithThePlayerThenTheCamera)
{
    const std::string output = CaptureStdoutOf([&] { ASSERT_TRUE(manager->Init()); });
    EXPECT_EQ(output, "[DEBUG] D\xC3\xA9"
                      "but de MainScene::Init()\n");
    ASSERT_NE(dynamic_cast<MainScene*>(manager->GetScene()), nullptr);
    EXPECT_TRUE(manager->GetGameObjects().empty()) << "both wait for the first update";

    EXPECT_FALSE(manager->Init());
    ASSERT_TRUE(Frame(1000));
    const std::list<GameObject*>& objects = manager->GetGameObjects();
    ASSERT_EQ(objects.size(), 2u);
    auto* player = dynamic_cast<Player*>(objects.front());
    auto* camera = dynamic_cast<Camera*>(*std::next(objects.begin()));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager->GetPlayer(), player);
    EXPECT_EQ(player->GetCollisionResponse(), CollisionResponse::Block);
    EXPECT_EQ(camera->GetCollisionResponse(), CollisionResponse::Passive);
    EXPECT_EQ(camera->GetView().getCenter(), sf::Vector2f(100.0f, 100.0f));
    EXPECT_EQ(camera->GetView().getSize(), sf::Vector2f(800.0f, 600.0f));
}

TEST_F(SceneTest, ASecondSceneInitStoresNothingNewButSetsUpAgain)
{
    MainScene scene;
    CaptureStdoutOf(
        [&]
        {
            scene.Init(manager);
            scene.Init(nullptr);
        });
    EXPECT_EQ(scene.GetGameManager(), manager);
    input.now = 1000;
    ASSERT_TRUE(manager->Tick());
    manager->Update();
    EXPECT_EQ(manager->GetGameObjects().size(), 4u);
    scene.End();
    EXPECT_FALSE(scene.IsInitialized());
    EXPECT_EQ(scene.GetGameManager(), nullptr);
}

// The camera applies its view when it is drawn, after the player: while the
// player moves it is shown one step ahead of the centre, and centred one frame
// after it stops. The 800 by 600 view fills the 1920 by 1080 window, so a unit
// is 2.4 pixels across and 1.8 down.
TEST_F(SceneTest, ThePlayerDrawnBeforeTheCameraIsShownCentredOneFrameLater)
{
    CaptureStdoutOf([&] { ASSERT_TRUE(manager->Init()); });
    const sf::Vector2i origin = window.getPosition();
    const auto drawFrame = [&](std::uint32_t milliseconds)
    {
        CaptureStdoutOf(
            [&]
            {
                ASSERT_TRUE(Frame(milliseconds));
                manager->HandleEvents();
                manager->Draw();
            });
    };
    const auto avatarShownAt = [&](double expectedX, double& x, double& y, int& count)
    {
        return WaitUntil(
            [&]
            {
                DesktopTools::ColorSpot avatar;
                const bool shown = DesktopTools::FindColorOnScreen(sf::Color::Blue, avatar);
                x = avatar.meanX;
                y = avatar.meanY;
                count = avatar.count;
                return shown && std::abs(x - (origin.x + expectedX)) < 1.0;
            },
            10000);
    };
    double x = 0;
    double y = 0;
    int count = 0;

    input.Hold({'D'});
    drawFrame(1000); // to x = 108, drawn in the window's default view
    drawFrame(20);   // to x = 112, drawn in the view centred on 108
    EXPECT_VECTOR_NEAR(CenterOf(*manager->GetPlayer()), 112.0f, 100.0f, 1e-4f);
    EXPECT_TRUE(avatarShownAt(960.0 + 4 * 2.4, x, y, count)) << "shown at " << x;

    input.Hold({});
    drawFrame(20); // stays at 112, drawn in the view centred on 112
    EXPECT_TRUE(avatarShownAt(960.0, x, y, count)) << "shown at " << x;
    EXPECT_NEAR(y, origin.y + 540.0, 1.0);
    // A radius of 20 units: an ellipse 48 pixels across and 36 down.
    EXPECT_NEAR(count, 3.14159 * 48 * 36, 500);
    const sf::Vector2f view = window.getView().getCenter();
    EXPECT_EQ(view, sf::Vector2f(112.0f, 100.0f));

    // Everything else is the grey the frame is cleared to.
    sf::Color background;
    ASSERT_TRUE(DesktopTools::ReadPixel(origin.x + 100, origin.y + 100, background));
    EXPECT_EQ(background, sf::Color(100, 100, 100));
}
