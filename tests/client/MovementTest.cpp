#include "CapturedOutput.h"
#include "Objects/Camera.h"
#include "Objects/Player.h"
#include "Objects/Projectile.h"
#include "PositionChecks.h"
#include "TextSearch.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
struct Direction
{
    const char* name;
    std::vector<char> keys;
    int dx;
    int dy;
};

enum class Situation
{
    CameraAlive,    // the scene's camera, its body left at the spawn point
    Firing,         // T held with the pointer straight ahead
    OnAnotherAvatar // a newcomer's avatar created where the player stands
};

const char* NameOf(Situation situation)
{
    switch (situation)
    {
    case Situation::CameraAlive:
        return "CameraAlive";
    case Situation::Firing:
        return "Firing";
    case Situation::OnAnotherAvatar:
        return "OnAnotherAvatar";
    }
    return "";
}

// The scene of the game: the player at (100, 100), then its camera.
class SceneFrameTest : public WindowFrameTest
{
protected:
    void SetUp() override
    {
        WindowFrameTest::SetUp();
        CaptureStdoutOf([&] { ASSERT_TRUE(manager->Init()); });
        player = dynamic_cast<Player*>(manager->GetPlayer());
        ASSERT_NE(player, nullptr);
    }

    int CountProjectiles() const
    {
        int count = 0;
        for (GameObject* object : manager->GetGameObjects())
        {
            count += dynamic_cast<Projectile*>(object) != nullptr ? 1 : 0;
        }
        return count;
    }

    // The first frame lasts 0.04 s (8 units at 200 per second), the others
    // 25 ms (5 units each).
    void RunFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            ASSERT_TRUE(Frame(frame == 0 ? 1000 : 25));
        }
    }

    Player* player = nullptr;
};

class MovementTest : public SceneFrameTest,
                     public ::testing::WithParamInterface<std::tuple<Direction, Situation>>
{
};
} // namespace

TEST_P(MovementTest, ThePlayerMovesFreelyFromTheSpawnPoint)
{
    const Direction& direction = std::get<0>(GetParam());
    const Situation situation = std::get<1>(GetParam());
    if (situation == Situation::OnAnotherAvatar)
    {
        auto* avatar = new GameObject();
        ASSERT_TRUE(avatar->Init(Vector2<float>(100, 100), 20.0f, sf::Color::Red));
        manager->SpawnGameObject(avatar);
    }
    input.keysDown.clear();
    for (char key : direction.keys)
    {
        input.Press(static_cast<std::uint8_t>(key));
    }
    if (situation == Situation::Firing)
    {
        // Straight ahead for the whole run, which ends 73 units away.
        PointAt(100 + 100 * direction.dx, 100 + 100 * direction.dy);
        input.Press('T');
    }

    std::string output = CaptureStdoutOf([&] { RunFrames(14); });

    const float travelled = 8.0f + 13 * 5.0f;
    EXPECT_VECTOR_NEAR(CenterOf(*player), 100.0f + direction.dx * travelled,
                       100.0f + direction.dy * travelled, 1e-3f);
    if (situation == Situation::Firing)
    {
        EXPECT_EQ(CountOf(output, "Projectile initialized\n"), 14);
        EXPECT_EQ(CountProjectiles(), 13);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Player, MovementTest,
    ::testing::Combine(
        ::testing::Values(Direction{"Up", {'Z'}, 0, -1}, Direction{"UpRight", {'Z', 'D'}, 1, -1},
                          Direction{"Right", {'D'}, 1, 0}, Direction{"DownRight", {'S', 'D'}, 1, 1},
                          Direction{"Down", {'S'}, 0, 1}, Direction{"DownLeft", {'S', 'Q'}, -1, 1},
                          Direction{"Left", {'Q'}, -1, 0}, Direction{"UpLeft", {'Z', 'Q'}, -1, -1}),
        ::testing::Values(Situation::CameraAlive, Situation::Firing, Situation::OnAnotherAvatar)),
    [](const ::testing::TestParamInfo<std::tuple<Direction, Situation>>& info)
    { return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param)); });

// Obstacles still stop what runs into them.
struct ObstacleCase
{
    const char* name;
    bool isCircle;
    Vector2<float> center;
    Vector2<float> size; // x is the radius of a circle
    std::vector<char> towards;
    std::vector<char> away;
    Vector2<float> stoppedAt;
};

class ObstacleTest : public SceneFrameTest, public ::testing::WithParamInterface<ObstacleCase>
{
};

TEST_P(ObstacleTest, ThePlayerIsStoppedByAnObstacleItMovesIntoAndCanBackAway)
{
    const ObstacleCase& c = GetParam();
    auto* obstacle = new GameObject();
    if (c.isCircle)
    {
        ASSERT_TRUE(obstacle->Init(c.center, c.size.x, sf::Color::Red));
    }
    else
    {
        ASSERT_TRUE(obstacle->Init(c.center, c.size, sf::Color::Green));
    }
    manager->SpawnGameObject(obstacle);

    input.keysDown.clear();
    for (char key : c.towards)
    {
        input.Press(static_cast<std::uint8_t>(key));
    }
    CaptureStdoutOf([&] { RunFrames(20); });
    EXPECT_VECTOR_NEAR(CenterOf(*player), c.stoppedAt.x, c.stoppedAt.y, 1e-3f);

    input.keysDown.clear();
    for (char key : c.away)
    {
        input.Press(static_cast<std::uint8_t>(key));
    }
    CaptureStdoutOf([&] { ASSERT_TRUE(Frame(25)); });
    const Vector2<float> backedAway = CenterOf(*player) - c.stoppedAt;
    EXPECT_NEAR(backedAway.x * backedAway.x + backedAway.y * backedAway.y, 25.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Player, ObstacleTest,
    ::testing::Values(
        // The wall's left edge is at x = 140: at 123 the player touches it and
        // goes back to 118, again and again.
        ObstacleCase{"WallOnTheRight", false, {160, 100}, {40, 200}, {'D'}, {'Q'}, {118, 100}},
        // The other avatar's circle touches at a distance of 40.
        ObstacleCase{"AvatarBelow", true, {100, 161}, {20, 0}, {'S'}, {'Z'}, {100, 118}},
        // Pushed back on the wall's axis only: it slides along the wall.
        ObstacleCase{"WallAboveWhileMovingDiagonally",
                     false,
                     {100, 40},
                     {400, 40},
                     {'Z', 'D'},
                     {'S'},
                     {203, 82}}),
    [](const ::testing::TestParamInfo<ObstacleCase>& info) { return info.param.name; });
