#include "DesktopTools.h"
#include "Objects/NamedAvatar.h"
#include "Viewer/ViewerCamera.h"
#include "WindowFrameTest.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace
{
// Two players far enough apart that the 800 by 600 view shows one at a time.
class ViewerCameraWindowTest : public WindowFrameTest
{
protected:
    void SetUp() override
    {
        WindowFrameTest::SetUp();
        camera = new ViewerCamera();
        ASSERT_TRUE(camera->InitViewer(Vector2<float>(0, 0)));
        manager->SpawnGameObject(camera);
        for (const auto& [name, id, position] :
             {std::tuple<const char*, std::uint64_t, Vector2<float>>{"amy", 1, {300, 200}},
              {"bob", 2, {2300, 1700}}})
        {
            auto* avatar = new NamedAvatar(name, id);
            ASSERT_TRUE(avatar->Init(position, 20.0f, sf::Color::Red));
            manager->SpawnGameObject(avatar);
        }
    }

    // The camera applies its view when drawn, first of all: the avatars
    // after it are drawn in this frame's view.
    DesktopTools::ColorSpot DrawAndFindRed()
    {
        EXPECT_TRUE(Frame());
        window.clear(sf::Color::Black);
        for (GameObject* object : manager->GetGameObjects())
        {
            object->Draw(&window);
        }
        window.display();
        return DesktopTools::FindColor(Capture(), sf::Color::Red);
    }

    ViewerCamera* camera = nullptr;
};
} // namespace

// The 800 by 600 view fills the 1920 by 1080 window: the followed avatar is
// drawn at the window's centre, the other one nowhere.
TEST_F(ViewerCameraWindowTest, TheFollowedAvatarIsDrawnAtTheWindowsCentre)
{
    DesktopTools::ColorSpot red = DrawAndFindRed();
    EXPECT_EQ(camera->HudLine(), "Following amy");
    ASSERT_GT(red.count, 1000);
    EXPECT_NEAR(red.meanX, 960.0, 2.0);
    EXPECT_NEAR(red.meanY, 540.0, 2.0);

    input.Press(ViewerCamera::kNextKey);
    red = DrawAndFindRed();
    input.Release(ViewerCamera::kNextKey);
    EXPECT_EQ(camera->HudLine(), "Following bob");
    ASSERT_GT(red.count, 1000);
    EXPECT_NEAR(red.meanX, 960.0, 2.0);
    EXPECT_NEAR(red.meanY, 540.0, 2.0);

    // Free, 0.4 s to the right: 160 units, 384 pixels; bob stays where he
    // was.
    input.Press('F');
    DrawAndFindRed();
    input.Release('F');
    input.Hold({'D'});
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE(Frame(40));
    }
    input.Hold({});
    red = DrawAndFindRed();
    EXPECT_EQ(camera->HudLine(), "Free camera");
    ASSERT_GT(red.count, 1000);
    EXPECT_NEAR(red.meanX, 960.0 - 384.0, 3.0);
    EXPECT_NEAR(red.meanY, 540.0, 2.0);
}
