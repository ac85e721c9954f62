#include "DesktopTools.h"
#include "Objects/NamedAvatar.h"
#include "TestProcess.h"
#include "Viewer/ViewerCamera.h"
#include "WindowFrameTest.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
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
            AddAvatar(name, id, position);
        }
    }

    void AddAvatar(const char* name, std::uint64_t id, const Vector2<float>& position)
    {
        auto* avatar = new NamedAvatar(name, id);
        ASSERT_TRUE(avatar->Init(position, 20.0f, sf::Color::Red));
        manager->SpawnGameObject(avatar);
    }

    // Hands the window's events to the camera, as the scene does, until the
    // count-th event that matches has gone by.
    bool DeliverUntil(sf::Event::EventType type, sf::Keyboard::Key key, int count = 1)
    {
        int seen = 0;
        return WaitUntil(
            [&]
            {
                sf::Event event;
                while (seen < count && window.pollEvent(event))
                {
                    camera->HandleEvent(event);
                    if (event.type == type && event.key.code == key)
                    {
                        ++seen;
                    }
                }
                return seen == count;
            },
            10000);
    }

    // Real input: down and up before the camera's next frame.
    void Tap(const std::string& keysym, sf::Keyboard::Key key)
    {
        ASSERT_TRUE(DesktopTools::Key(keysym));
        ASSERT_TRUE(DeliverUntil(sf::Event::KeyReleased, key)) << keysym;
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

    Tap("bracketright", sf::Keyboard::RBracket);
    red = DrawAndFindRed();
    EXPECT_EQ(camera->HudLine(), "Following bob");
    ASSERT_GT(red.count, 1000);
    EXPECT_NEAR(red.meanX, 960.0, 2.0);
    EXPECT_NEAR(red.meanY, 540.0, 2.0);

    // Free, 0.4 s to the right: 160 units, 384 pixels; bob stays where he
    // was.
    Tap("f", sf::Keyboard::F);
    DrawAndFindRed();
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

// With a window, [, ] and F count from the window's key presses: taps that
// begin and end between two frames all count, and a key held until the
// system repeats it is one press.
TEST_F(ViewerCameraWindowTest, EveryPressCountsOnceHoweverShortOrLong)
{
    AddAvatar("cat", 3, Vector2<float>(4300, 3200));
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    ASSERT_EQ(camera->HudLine(), "Following amy");

    Tap("bracketright", sf::Keyboard::RBracket);
    Tap("bracketright", sf::Keyboard::RBracket);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Following cat") << "two taps in one frame, two steps";

    // Held over frames until the system repeats it; the key state says it
    // is down meanwhile, as the keyboard would.
    ASSERT_TRUE(DesktopTools::KeyDown("bracketleft"));
    input.Press(ViewerCamera::kPreviousKey);
    int pressed = 0;
    const bool repeated = WaitUntil(
        [&]
        {
            sf::Event event;
            while (window.pollEvent(event))
            {
                camera->HandleEvent(event);
                pressed +=
                    event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::LBracket
                        ? 1
                        : 0;
            }
            EXPECT_TRUE(Frame());
            return pressed >= 3;
        },
        10000);
    ASSERT_TRUE(DesktopTools::KeyUp("bracketleft"));
    input.Release(ViewerCamera::kPreviousKey);
    ASSERT_TRUE(repeated) << "the key's presses seen: " << pressed;
    ASSERT_TRUE(DeliverUntil(sf::Event::KeyReleased, sf::Keyboard::LBracket));
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Following bob");

    // F twice between two frames: free, then following again.
    Tap("f", sf::Keyboard::F);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Free camera");
    Tap("f", sf::Keyboard::F);
    Tap("f", sf::Keyboard::F);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Free camera");
    Tap("f", sf::Keyboard::F);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Following bob");
}
