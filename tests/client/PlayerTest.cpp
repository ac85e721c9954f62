/*
 * Drives a real player through a window, simulated keys and a simulated pointer, then checks its
 * velocity, its position and the projectiles it fires. The fixture spawns one player into the
 * manager. A test then sets the keys and pointer, calls Frame to run an update, and reads the
 * results from the player or from the manager's object list. Input has to be set before the frame
 * that should see it, and a new projectile appears in the list one frame after the shot. A first
 * Frame(1000) counts as 0.04 s of game time, while the later 20 ms frames count in full.
 */
#include "Objects/Player.h"
#include "CapturedOutput.h"
#include "DesktopTools.h"
#include "Objects/Projectile.h"
#include "PositionChecks.h"
#include "TextSearch.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class PlayerTest : public WindowFrameTest
{
protected:
    void SetUp() override
    {
        WindowFrameTest::SetUp();
        // The fixture never deletes the player: it hands the object to the manager below and keeps
        // only a bare pointer for the checks.
        player = new Player();
        ASSERT_TRUE(player->Init());
        manager->SpawnGameObject(player);
    }

    // Picks the projectiles out of the manager's list by dynamic type, in list order. A shot fired
    // during the latest frame is not in it yet.
    std::vector<Projectile*> LiveProjectiles() const
    {
        std::vector<Projectile*> projectiles;
        for (GameObject* object : manager->GetGameObjects())
        {
            if (auto* projectile = dynamic_cast<Projectile*>(object))
            {
                projectiles.push_back(projectile);
            }
        }
        return projectiles;
    }

    Player* player = nullptr;
};

struct KeysCase
{
    const char* name;
    std::vector<char> keys;
    // Expected velocity in units per second; y grows downwards, so 'Z' gives a negative y.
    Vector2<float> velocity;
};

class PlayerKeysTest : public PlayerTest, public ::testing::WithParamInterface<KeysCase>
{
};
} // namespace

TEST_F(PlayerTest, InitMakesTheRegisteredBlueAvatarAtTheSpawnPoint)
{
    EXPECT_EQ(manager->GetPlayer(), player);
    EXPECT_VECTOR_NEAR(CenterOf(*player), 100.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(player->GetRadius(), 20.0f);
    EXPECT_FLOAT_EQ(player->GetSpeed(), 200.0f);
    // A second Init must be refused and must leave the player where it was.
    EXPECT_FALSE(player->Init());
    EXPECT_VECTOR_NEAR(CenterOf(*player), 100.0f, 100.0f, 0.0f);
}

TEST_P(PlayerKeysTest, KeysSetTheVelocityAndTheFrameMovesIt)
{
    const KeysCase& c = GetParam();
    input.keysDown.clear();
    for (char key : c.keys)
    {
        input.Press(static_cast<std::uint8_t>(key));
    }
    ASSERT_TRUE(Frame(1000)); // 0.04 s
    EXPECT_VECTOR_NEAR(player->GetVelocity(), c.velocity.x, c.velocity.y, 0.0f);
    // At 200 units per second, 0.04 s moves the player 8 units, so 'D' ends at x = 108 and 'Q' at
    // x = 92.
    EXPECT_VECTOR_NEAR(CenterOf(*player), 100.0f + c.velocity.x * 0.04f,
                       100.0f + c.velocity.y * 0.04f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayerKeysTest,
    ::testing::Values(KeysCase{"None", {}, {0, 0}}, KeysCase{"Right", {'D'}, {200, 0}},
                      KeysCase{"Left", {'Q'}, {-200, 0}}, KeysCase{"Down", {'S'}, {0, 200}},
                      KeysCase{"Up", {'Z'}, {0, -200}},
                      KeysCase{"LeftWinsOverRight", {'D', 'Q'}, {-200, 0}},
                      KeysCase{"UpWinsOverDown", {'S', 'Z'}, {0, -200}},
                      // Not normalised: about 282.8 units per second in all.
                      KeysCase{"DiagonalIsFullSpeedOnBothAxes", {'Z', 'D'}, {200, -200}},
                      KeysCase{"AllFourGoUpAndLeft", {'Z', 'Q', 'S', 'D'}, {-200, -200}}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

TEST_F(PlayerTest, WithoutTheFocusKeysChangeNothingAndTheLastVelocityStays)
{
    PointAt(500, 100);
    input.Hold({'D'});
    ASSERT_TRUE(Frame(1000));
    ASSERT_VECTOR_NEAR(player->GetVelocity(), 200.0f, 0.0f, 0.0f);

    // Losing the focus stops the keys from being read but not the movement: 8 units from the first
    // frame plus 4 for each 20 ms frame gives 100 + 8 + 4 + 4 = 116. The held 'T' must not fire
    // either.
    ASSERT_TRUE(DesktopTools::FocusNothing());
    ASSERT_FALSE(window.hasFocus());
    input.Hold({'Q', 'Z', 'T'});
    ASSERT_TRUE(Frame(20));
    ASSERT_TRUE(Frame(20));
    EXPECT_VECTOR_NEAR(player->GetVelocity(), 200.0f, 0.0f, 0.0f);
    EXPECT_VECTOR_NEAR(CenterOf(*player), 116.0f, 100.0f, 1e-4f) << "still moving right";
    EXPECT_TRUE(LiveProjectiles().empty());

    ASSERT_TRUE(DesktopTools::Focus(handle));
    input.Hold({'Q'});
    ASSERT_TRUE(Frame(20));
    EXPECT_VECTOR_NEAR(player->GetVelocity(), -200.0f, 0.0f, 0.0f);
}

TEST_F(PlayerTest, HoldingTFiresOneProjectileOnEveryUpdate)
{
    PointAt(500, 100);
    input.Hold({'T'});
    const std::string output = CaptureStdoutOf(
        [&]
        {
            for (int frame = 0; frame < 10; ++frame)
            {
                ASSERT_TRUE(Frame(frame == 0 ? 1000 : 20));
            }
        });
    EXPECT_EQ(CountOf(output, "Projectile initialized\n"), 10);
    // Ten shots are announced but only nine are listed, because each joins at the start of the
    // following frame. The extra frame with 'T' released brings in the tenth without firing
    // another.
    EXPECT_EQ(LiveProjectiles().size(), 9u) << "the last one joins at the next frame";
    input.Hold({});
    ASSERT_TRUE(Frame(20));
    EXPECT_EQ(LiveProjectiles().size(), 10u);
    for (Projectile* projectile : LiveProjectiles())
    {
        EXPECT_EQ(projectile->GetOwner(), player);
    }
}

TEST_F(PlayerTest, AProjectileStartsOnTheRimTowardsThePointerAndFliesAtThreeHundred)
{
    PointAt(200, 100); // 100 units right of the centre in the default view
    input.Hold({'T'});
    ASSERT_TRUE(Frame(1000));
    input.Hold({});
    // 'T' is released first so that this frame adds the pending shot without creating a second
    // one.
    ASSERT_TRUE(Frame(20)); // it joins and flies for 0.02 s
    const std::vector<Projectile*> projectiles = LiveProjectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    EXPECT_VECTOR_NEAR(projectiles[0]->GetDirection(), 1.0f, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(projectiles[0]->GetProjectileSpeed(), 300.0f);
    EXPECT_FLOAT_EQ(projectiles[0]->GetRadius(), 5.0f);
    // The start is the centre plus the player's radius, 100 + 20 = 120, and 0.02 s at 300 adds 6,
    // giving 126. The frame that fired the shot adds no flight.
    EXPECT_VECTOR_NEAR(CenterOf(*projectiles[0]), 120.0f + 300.0f * 0.02f, 100.0f, 1e-3f);
}

TEST_F(PlayerTest, AProjectileAimedAtTheCentreStaysThere)
{
    PointAt(100, 100);
    input.Hold({'T'});
    ASSERT_TRUE(Frame(1000));
    input.Hold({});
    ASSERT_TRUE(Frame(20));
    const std::vector<Projectile*> projectiles = LiveProjectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    // With the pointer on the centre there is no direction to normalise, so it must stay exactly
    // zero; the projectile then gets no rim offset and no movement.
    EXPECT_VECTOR_NEAR(projectiles[0]->GetDirection(), 0.0f, 0.0f, 0.0f);
    EXPECT_VECTOR_NEAR(CenterOf(*projectiles[0]), 100.0f, 100.0f, 0.0f);
}

TEST_F(PlayerTest, TheProjectileAimsThroughTheWindowsCurrentView)
{
    // A view twice as wide as the window's pixels: pixel (250, 100) is world
    // (500, 200) when the view spans (0, 0) to (3840, 2160).
    window.setView(sf::View(sf::FloatRect(0.0f, 0.0f, 3840.0f, 2160.0f)));
    PointAt(250, 100);
    input.Hold({'T'});
    ASSERT_TRUE(Frame(1000));
    input.Hold({});
    ASSERT_TRUE(Frame(20));
    const std::vector<Projectile*> projectiles = LiveProjectiles();
    ASSERT_EQ(projectiles.size(), 1u);
    // From (100, 100) towards (500, 200).
    const float length = std::sqrt(400.0f * 400.0f + 100.0f * 100.0f);
    // The length is about 412.3, so the direction is roughly (0.970, 0.243). Using raw pixels
    // instead would aim from (100, 100) to (250, 100), which is (1, 0), and fail here.
    EXPECT_VECTOR_NEAR(projectiles[0]->GetDirection(), 400.0f / length, 100.0f / length, 1e-5f);
}
