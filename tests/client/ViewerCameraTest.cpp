/*
 * Drives the viewer's camera through scripted keys and frames, and reads the result from the
 * centre of its view and its HUD line. The camera either follows one avatar, with ] and [ stepping
 * through them, or moves freely with the movement keys; F switches between the two. Avatars reach
 * it only through the object manager, so the tests add, move and destroy them there and then run
 * frames for the camera to notice.
 */
#include "Viewer/ViewerCamera.h"
#include "FrameTest.h"
#include "Input/GameKeys.h"
#include "Objects/Arena.h"
#include "Objects/NamedAvatar.h"
#include "PositionChecks.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <string>

namespace
{
// Frames without a window: the keys are read as the script holds them.
class ViewerCameraTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The keys in use are shared state outside the fixture, so each test starts from a known
        // set.
        GameKeys::Use(GameKeys::ByLetter());
        camera = new ViewerCamera();
        ASSERT_TRUE(camera->InitViewer(Vector2<float>(50, 60)));
        // A second InitViewer must be refused.
        EXPECT_FALSE(camera->InitViewer(Vector2<float>(50, 60)));
        manager->SpawnGameObject(camera);
    }

    NamedAvatar* AddAvatar(const std::string& name, std::uint64_t id, const Vector2<float>& at)
    {
        auto* avatar = new NamedAvatar(name, id);
        EXPECT_TRUE(avatar->Init(at, 20.0f, sf::Color::Red));
        manager->SpawnGameObject(avatar);
        return avatar;
    }

    // Down for one frame, then up: one press.
    void Tap(std::uint8_t key)
    {
        input.Press(key);
        ASSERT_TRUE(Frame());
        input.Release(key);
        ASSERT_TRUE(Frame());
    }

    sf::Vector2f ViewCenter() const { return camera->GetView().getCenter(); }

    ViewerCamera* camera = nullptr;
};
} // namespace

TEST_F(ViewerCameraTest, TheViewFollowsTheMatchsAvatarsInTurn)
{
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ViewCenter(), sf::Vector2f(50, 60)) << "nobody to follow yet";
    EXPECT_EQ(camera->HudLine(), "Following nobody: no player here");

    // zed comes first and has the lower id, yet amy is followed first: neither arrival nor id sets
    // the order.
    NamedAvatar* zed = AddAvatar("zed", 4, Vector2<float>(900, 100));
    AddAvatar("amy", 8, Vector2<float>(300, 700));
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ViewCenter(), sf::Vector2f(300, 700));
    EXPECT_EQ(camera->HudLine(), "Following amy");

    // Held over many frames, ] is still one step.
    input.Press(ViewerCamera::kNextKey);
    for (int frame = 0; frame < 4; ++frame)
    {
        ASSERT_TRUE(Frame());
    }
    input.Release(ViewerCamera::kNextKey);
    EXPECT_EQ(camera->HudLine(), "Following zed");

    // The second vector is the anchor, here the avatar's middle, so the view's centre must match
    // the position exactly.
    zed->SetPosition(Vector2<float>(950, 150), Vector2<float>(0.5f, 0.5f));
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ViewCenter(), sf::Vector2f(950, 150));

    Tap(ViewerCamera::kPreviousKey);
    EXPECT_EQ(camera->HudLine(), "Following amy");
    EXPECT_EQ(ViewCenter(), sf::Vector2f(300, 700));

    // The followed avatar leaves the game: the camera moves on before its
    // pointer goes stale.
    for (GameObject* object : manager->GetGameObjects())
    {
        // The manager holds the camera as well, so the cast gives null for objects that are not
        // avatars.
        auto* avatar = dynamic_cast<NamedAvatar*>(object);
        if (avatar != nullptr && avatar->GetName() == "amy")
        {
            avatar->Destroy();
        }
    }
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_EQ(camera->HudLine(), "Following zed");
    EXPECT_EQ(ViewCenter(), sf::Vector2f(950, 150));
}

TEST_F(ViewerCameraTest, AFreeCameraMovesWithTheKeysInUseAndStaysInTheArena)
{
    AddAvatar("amy", 8, Vector2<float>(300, 700));
    ASSERT_TRUE(Arena::Get().Build(1000.0f, 800.0f));
    ASSERT_TRUE(Frame());
    Tap('F');
    EXPECT_EQ(camera->HudLine(), "Free camera");
    const sf::Vector2f start = ViewCenter();

    // D, by letter: right.
    input.Hold({'D'});
    ASSERT_TRUE(Frame(40));
    // Frame takes milliseconds: 40 ms is 0.04 s at the free speed.
    const float step = CameraChoice::kFreeSpeed * 0.04f;
    EXPECT_NEAR(ViewCenter().x, start.x + step, 0.01f);
    EXPECT_NEAR(ViewCenter().y, start.y, 0.01f);

    // Up (Z) for long: the arena's top edge holds it.
    input.Hold({'Z'});
    // These frames add up to 4 seconds, enough to cross the 700 units to the top edge. The centre
    // of the view stops at 0, not its border.
    for (int frame = 0; frame < 100; ++frame)
    {
        ASSERT_TRUE(Frame(40));
    }
    EXPECT_NEAR(ViewCenter().y, 0.0f, 0.01f);
    input.Hold({});
    ASSERT_TRUE(Frame());

    // Whatever keys are in use (by place, the layout's own) move it.
    GameKeys keys = GameKeys::ByLetter();
    // Down moves to W, so y grows by one step from the edge at 0.
    keys.down = Vorn::Key::W;
    GameKeys::Use(keys);
    input.Hold({'W'});
    ASSERT_TRUE(Frame(40));
    EXPECT_NEAR(ViewCenter().y, step, 0.01f) << "the movement keys in use move it";
    input.Hold({});
    // Put back, since the keys in use outlive this test.
    GameKeys::Use(GameKeys::ByLetter());

    Tap('F');
    EXPECT_EQ(camera->HudLine(), "Following amy");
    EXPECT_EQ(ViewCenter(), sf::Vector2f(300, 700));
}
