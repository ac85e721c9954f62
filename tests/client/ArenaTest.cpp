// The arena a server announces, as this client plays in it: its walls push
// the player back as any Block collider does, and every shot, local or
// remote, ends where it meets a border, so no hit is decided behind a wall.
#include "Objects/Arena.h"
#include "CapturedOutput.h"
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "FrameTest.h"
#include "Match/Match.h"
#include "Match/RemoteShot.h"
#include "Net/NetworkingComponentClient.h"
#include "Objects/Wall.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class ArenaTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Match::Get().Reset();
        NetworkingComponentClient::clientID.store(0xA11CE);
        const std::string lines =
            CaptureStdoutOf([] { ASSERT_TRUE(Arena::Get().Build(400.0f, 300.0f)); });
        EXPECT_NE(lines.find("[DEBUG] Map::Init() terminé !\n"), std::string::npos);
    }

    void TearDown() override
    {
        Match::Get().Reset();
        NetworkingComponentClient::clientID.store(0);
        FrameTest::TearDown();
    }

    // A Block circle of radius 20 at `at`, walking at `velocity`.
    GameObject* Walker(const Vector2<float>& at, const Vector2<float>& velocity)
    {
        GameObject* walker = new GameObject();
        EXPECT_TRUE(walker->Init(at, 20.0f, sf::Color::Blue));
        walker->SetCollisionResponse(CollisionResponse::Block);
        walker->SetVelocity(velocity);
        manager->SpawnGameObject(walker);
        return walker;
    }
};
} // namespace

TEST_F(ArenaTest, EachWallStopsAWalkerThatKeepsPushing)
{
    // Apart, so that they never meet each other on their ways.
    Walker(Vector2<float>(100.0f, 150.0f), Vector2<float>(-200.0f, 0.0f));
    Walker(Vector2<float>(300.0f, 150.0f), Vector2<float>(200.0f, 0.0f));
    Walker(Vector2<float>(200.0f, 80.0f), Vector2<float>(0.0f, -200.0f));
    Walker(Vector2<float>(200.0f, 220.0f), Vector2<float>(0.0f, 200.0f));
    const auto walkers = [this]
    {
        std::vector<GameObject*> found;
        for (GameObject* object : manager->GetGameObjects())
        {
            if (object->GetCollisionResponse() == CollisionResponse::Block &&
                dynamic_cast<Wall*>(object) == nullptr)
            {
                found.push_back(object);
            }
        }
        return found;
    };
    // Two seconds of pushing: far more than the way to any wall.
    for (int frame = 0; frame < 100; ++frame)
    {
        ASSERT_TRUE(Frame(20));
        for (GameObject* walker : walkers())
        {
            const Vector2<float> at = walker->GetPosition(kCenterAnchor);
            // Never further in than one frame's step past touching.
            EXPECT_GE(at.x, 40.0f - 4.0f);
            EXPECT_LE(at.x, 360.0f + 4.0f);
            EXPECT_GE(at.y, 40.0f - 4.0f);
            EXPECT_LE(at.y, 260.0f + 4.0f);
        }
    }
    ASSERT_EQ(walkers().size(), 4u);
    const Vector2<float> left = walkers()[0]->GetPosition(kCenterAnchor);
    EXPECT_NEAR(left.x, 40.0f, 4.0f);
    EXPECT_FLOAT_EQ(left.y, 150.0f);

    // Without the arena the way is open.
    Arena::Get().Remove();
    for (int frame = 0; frame < 20; ++frame)
    {
        ASSERT_TRUE(Frame(20));
    }
    EXPECT_LT(walkers()[0]->GetPosition(kCenterAnchor).x, 0.0f);
}

TEST_F(ArenaTest, AShotEndsAtTheBorderItMeets)
{
    Projectile* shot = new Projectile();
    ASSERT_TRUE(
        shot->Init(Vector2<float>(100.0f, 150.0f), Vector2<float>(-1.0f, 0.0f), 300.0f, 3.0f));
    manager->SpawnGameObject(shot);
    ASSERT_TRUE(Frame(20));
    bool ended = false;
    float lastX = 100.0f;
    for (int frame = 0; frame < 50 && !ended; ++frame)
    {
        lastX = shot->GetPosition(kCenterAnchor).x;
        ASSERT_TRUE(Frame(20));
        ended = std::find(manager->GetGameObjects().begin(), manager->GetGameObjects().end(),
                          shot) == manager->GetGameObjects().end();
    }
    EXPECT_TRUE(ended) << "the shot flew on";
    // It ended touching the left border's inner edge, x = 20, not beyond.
    EXPECT_GE(lastX, 25.0f);
    EXPECT_LT(lastX, 25.0f + 6.0f + 0.01f);
}

// A remote shot placed late, far along its path, is tested from its spawn
// point on: from inside the arena it still hits the player on the way; from
// behind a wall it ends at once and hits nobody.
TEST_F(ArenaTest, ARemoteShotFromBehindAWallHitsNobody)
{
    GameObject* player = Walker(Vector2<float>(200.0f, 150.0f), Vector2<float>());
    manager->SetPlayer(player);
    struct Case
    {
        float spawnX;
        bool hits;
    };
    std::uint64_t shooter = 7;
    for (const Case& shotCase : {Case{-100.0f, false}, Case{60.0f, true}})
    {
        RemoteShot* shot = new RemoteShot(shooter, Vector2<float>(shotCase.spawnX, 150.0f));
        ASSERT_TRUE(
            shot->Init(Vector2<float>(300.0f, 150.0f), Vector2<float>(1.0f, 0.0f), 300.0f, 2.0f));
        manager->SpawnGameObject(shot);
        CapturedOutput out;
        ASSERT_TRUE(Frame(20));
        ASSERT_TRUE(Frame(20));
        EXPECT_EQ(out.Text().find("Player(TakeHit): Hit by player " + std::to_string(shooter)) !=
                      std::string::npos,
                  shotCase.hits)
            << "spawned at x = " << shotCase.spawnX;
        ++shooter;
    }
}
