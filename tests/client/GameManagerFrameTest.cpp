/*
 * Drives the game manager through hand-timed frames and checks the delta time, the order of
 * updates, collisions and deletions, the posted tasks and the teardown. The clock is input.now: a
 * test either sets it and calls Tick, or lets Frame advance it by some milliseconds and run the
 * update when the tick is accepted. Probe objects write to one shared journal, so comparing it
 * with an expected list pins both what happened and in which order. A spawned object waits in a
 * queue until a frame takes it in, which is why tests spawn first, run a frame and only then look.
 */
#include "CapturedOutput.h"
#include "FrameTest.h"
#include "Objects/Camera.h"
#include "Objects/Projectile.h"
#include "PositionChecks.h"
#include "ProbeObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Journal = std::vector<std::string>;

class GameManagerFrameTest : public FrameTest
{
protected:
    // Every probe is a circle of radius 10, so two of them overlap when their centres are less
    // than 20 apart. The manager owns the probe from here on; the returned pointer is good only
    // until the manager deletes it.
    ProbeObject* Spawn(const std::string& name, const Vector2<float>& center = {0, 0},
                       CollisionResponse response = CollisionResponse::Passive)
    {
        ProbeObject* probe = MakeCircle(center, 10.0f, response, &journal, name);
        manager->SpawnGameObject(probe);
        return probe;
    }

    // Probes write here through a pointer, even while being deleted, so the journal has to be
    // alive whenever one of them is.
    Journal journal;
};
} // namespace

TEST_F(GameManagerFrameTest, TheFirstTickMeasuresFromZeroAndIsCapped)
{
    input.now = 1000;
    EXPECT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.04f);
}

TEST_F(GameManagerFrameTest, TicksUnderFiveMillisecondsAreSkippedWithoutAnyChange)
{
    input.now = 1000;
    ASSERT_TRUE(manager->Tick());
    input.now = 1016;
    ASSERT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.016f);

    input.now = 1020; // 4 ms after the last accepted tick
    EXPECT_FALSE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.016f);
    // The limit is inclusive: 1021 - 1016 = 5 ms is accepted. Had the refused tick moved the
    // reference to 1020, only 1 ms would have been measured and this tick refused too.
    input.now = 1021; // still measured from 1016
    EXPECT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.005f);
}

TEST_F(GameManagerFrameTest, AStallAdvancesTheGameByFortyMillisecondsOnly)
{
    input.now = 1000;
    ASSERT_TRUE(manager->Tick());
    // 41 ms is just one over the cap, while the 2500 ms below are far beyond it; both must give
    // the same 0.04 s.
    input.now = 1041;
    ASSERT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.04f);
    input.now = 1040 + 1 + 2500;
    ASSERT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.04f);
}

TEST_F(GameManagerFrameTest, TheTimersWrapAroundDoesNoHarm)
{
    input.now = 0xFFFFFFF0u;
    ASSERT_TRUE(manager->Tick());
    // Unsigned subtraction carries over the wrap: 0x10 - 0xFFFFFFF0 = 0x20, or 32 ms. That is
    // under the 40 ms cap, so the exact value can be checked.
    input.now = 0x00000010u;
    ASSERT_TRUE(manager->Tick());
    EXPECT_FLOAT_EQ(manager->GetDeltaTime(), 0.032f);
}

TEST_F(GameManagerFrameTest, ObjectsMoveByTheFramesDeltaTime)
{
    ProbeObject* mover = Spawn("mover", {100, 100});
    // In units per second: 0.04 s moves it by (4, -2). The 3 ms of the refused frame are not lost
    // but count in the next one, whose 10 ms add (1, -0.5).
    mover->SetVelocity(Vector2<float>(100, -50));
    ASSERT_TRUE(Frame(1000)); // 0.04 s
    EXPECT_VECTOR_NEAR(CenterOf(*mover), 104.0f, 98.0f, 1e-4f);
    ASSERT_FALSE(Frame(3));
    EXPECT_VECTOR_NEAR(CenterOf(*mover), 104.0f, 98.0f, 1e-4f);
    ASSERT_TRUE(Frame(7)); // 10 ms after the last accepted tick
    EXPECT_VECTOR_NEAR(CenterOf(*mover), 105.0f, 97.5f, 1e-4f);
}

TEST_F(GameManagerFrameTest, AnObjectSpawnedDuringAnUpdateJoinsAtTheNextFrameBehindTheOthers)
{
    ProbeObject* first = Spawn("first");
    Spawn("second");
    first->onUpdate = [this](ProbeObject& self)
    {
        // Limits the spawn to the first update; otherwise each frame would add another "late".
        if (self.updates == 1)
        {
            Spawn("late");
        }
    };
    ASSERT_TRUE(Frame(1000));
    EXPECT_EQ(journal, (Journal{"update first", "update second"}));
    EXPECT_EQ(manager->GetGameObjects().size(), 2u);

    journal.clear();
    ASSERT_TRUE(Frame(20));
    EXPECT_EQ(journal, (Journal{"update first", "update second", "update late"}));
}

TEST_F(GameManagerFrameTest, AnObjectThatDestroysItselfIsStillTestedThenDeletedInTheSameUpdate)
{
    ProbeObject* doomed = Spawn("doomed", {0, 0});
    Spawn("blocker", {5, 0}, CollisionResponse::Block);
    Spawn("after", {100, 0});
    // Destroy only marks the object. The deletion waits until the others have had their turn, so
    // the collision test that follows this update still has a live object to work on.
    doomed->onUpdate = [](ProbeObject& self) { self.Destroy(); };

    ASSERT_TRUE(Frame(1000));
    EXPECT_EQ(journal, (Journal{"update doomed", "collision blocker with doomed", "update blocker",
                                "update after", "delete doomed"}))
        << "the later Block object still tested the doomed one in that frame";
    ASSERT_EQ(manager->GetGameObjects().size(), 2u);

    journal.clear();
    ASSERT_TRUE(Frame(20));
    EXPECT_EQ(journal, (Journal{"update blocker", "update after"}));
}

TEST_F(GameManagerFrameTest, AnObjectDestroyedByAnEarlierCollisionStillHasItsOwnTurn)
{
    ProbeObject* hunter = Spawn("hunter", {0, 0}, CollisionResponse::Block);
    Spawn("prey", {5, 0}, CollisionResponse::Block);
    Spawn("witness", {10, 0}, CollisionResponse::Block);
    // Only the hunter destroys what it hits. Prey and witness both lie within 20 of it, so both
    // are already marked during its turn, yet they still update and collide with each other before
    // being deleted.
    hunter->onCollision = [](ProbeObject&, GameObject* other) { other->Destroy(); };

    ASSERT_TRUE(Frame(1000));
    EXPECT_EQ(journal,
              (Journal{"update hunter", "collision hunter with prey", "collision prey with hunter",
                       "collision hunter with witness", "collision witness with hunter",
                       "update prey", "collision prey with witness", "collision witness with prey",
                       "update witness", "delete prey", "delete witness"}));
    EXPECT_EQ(manager->GetGameObjects().size(), 1u);
}

// Each unordered pair is tested once, by the earlier object unless it is
// Passive; only non-Passive objects are told, with the other side's normal.
TEST_F(GameManagerFrameTest, TheCollisionPassTellsOnlyTheObjectsThatAreNotPassive)
{
    ProbeObject* passive = Spawn("passive", {0, 0});
    ProbeObject* block = Spawn("block", {15, 0}, CollisionResponse::Block);
    // Last in the list but to the left of block, at distance 10, so both of block's normals point
    // towards negative x.
    ProbeObject* otherPassive = Spawn("otherPassive", {5, 0});

    ASSERT_TRUE(Frame(1000));
    EXPECT_EQ(journal, (Journal{"update passive", "collision block with passive", "update block",
                                "collision block with otherPassive", "update otherPassive"}));
    ASSERT_EQ(block->normals.size(), 2u);
    // Each normal is the other collider's: it points from block towards it.
    EXPECT_VECTOR_NEAR(block->normals[0], -1.0f, 0.0f, 1e-6f);
    EXPECT_VECTOR_NEAR(block->normals[1], -1.0f, 0.0f, 1e-6f);
    EXPECT_TRUE(passive->collidedWith.empty());
    EXPECT_TRUE(otherPassive->collidedWith.empty());
    // The two Passive objects overlap but were never tested against each
    // other: otherPassive's normal is still the one block's test wrote.
    EXPECT_VECTOR_NEAR(otherPassive->GetCollider()->GetNormal(), -1.0f, 0.0f, 1e-6f);
}

TEST_F(GameManagerFrameTest, HeldHandlersRunOncePerLiveObjectEveryFrame)
{
    int held = 0;
    inputs->RegisterEventToKey(Vorn::Key::D, KeyState::Held, [&held](Vorn::Key) { ++held; });
    Spawn("a", {0, 0});
    Spawn("b", {100, 0});
    Spawn("c", {200, 0});
    input.Press('D');
    ASSERT_TRUE(Frame(1000));
    // Each of the three objects triggers one poll, and the handler runs on the first one too,
    // although the key is only Pressed then.
    EXPECT_EQ(held, 3);
    ASSERT_TRUE(Frame(20));
    EXPECT_EQ(held, 6);
    // A press is seen only by the first object's poll of the frame.
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::D), KeyState::Held);
}

TEST_F(GameManagerFrameTest, TasksPostedFromAnotherThreadRunFirstInTheNextUpdate)
{
    Spawn("resident");
    std::atomic<bool> posted{false};
    std::thread receiver(
        [this, &posted]
        {
            manager->PostToMainThread(
                [this]
                {
                    journal.push_back("task");
                    Spawn("arrival");
                });
            posted = true;
        });
    // Joining before the frame guarantees that the task is queued, and lets the journal be read
    // here without a race.
    receiver.join();
    ASSERT_TRUE(posted);
    EXPECT_EQ(journal, Journal{});

    ASSERT_TRUE(Frame(1000));
    // The queue of spawned objects is taken in after the tasks have run, so "arrival" updates in
    // this very frame, unlike an object spawned during an update.
    EXPECT_EQ(journal, (Journal{"task", "update resident", "update arrival"}));
    journal.clear();
    ASSERT_TRUE(Frame(20));
    EXPECT_EQ(journal, (Journal{"update resident", "update arrival"}));
}

TEST_F(GameManagerFrameTest, ObjectsAreSpawnedSafelyFromAnotherThreadWhileFramesRun)
{
    constexpr int kArrivals = 50;
    std::thread receiver(
        [this]
        {
            for (int index = 0; index < kArrivals; ++index)
            {
                auto* avatar = new GameObject();
                avatar->Init(Vector2<float>(100.0f, 100.0f), 20.0f, sf::Color::Red);
                manager->SpawnGameObject(avatar);
            }
        });
    for (int frame = 0; frame < 200 && manager->GetGameObjects().size() < kArrivals; ++frame)
    {
        Frame(20);
        // Waits for the thread halfway, so that the remaining frames run with every object already
        // handed over, however slowly the thread was scheduled.
        if (frame == 100)
        {
            receiver.join();
        }
    }
    // The loop may end before frame 100 with the thread not yet joined. Destroying a joinable
    // std::thread terminates the program, and joining one twice throws, hence the test.
    if (receiver.joinable())
    {
        receiver.join();
    }
    // Takes in whatever was queued after the last frame of the loop.
    Frame(20);
    EXPECT_EQ(manager->GetGameObjects().size(), static_cast<std::size_t>(kArrivals));
}

TEST_F(GameManagerFrameTest, UninitDeletesEveryObjectItOwnsOnce)
{
    bool liveDeleted = false;
    bool queuedDeleted = false;
    ProbeObject* live = Spawn("live");
    live->deletedFlag = &liveDeleted;
    manager->SetPlayer(live); // registered and listed: deleted once
    ASSERT_TRUE(Frame(1000));
    // Spawned after the frame, so it is still in the queue when Uninit runs, whereas "live" is
    // already in the list.
    ProbeObject* queued = Spawn("queued");
    queued->deletedFlag = &queuedDeleted;

    manager->Uninit();
    EXPECT_TRUE(liveDeleted);
    EXPECT_TRUE(queuedDeleted);
    EXPECT_EQ(manager->GetPlayer(), nullptr);
    EXPECT_TRUE(manager->GetGameObjects().empty());
    EXPECT_EQ(manager->GetDeltaTime(), 0.0f);
}

TEST_F(GameManagerFrameTest, InitWithoutAWindowFailsAndRunReturnsAtOnce)
{
    const std::string errors = CaptureStderrOf([&] { EXPECT_FALSE(manager->Init()); });
    EXPECT_EQ(errors, "Failed to assign pointer.\n");
    EXPECT_FALSE(manager->IsInitialized());
    EXPECT_EQ(manager->GetScene(), nullptr);
    // Returning is itself the check: a Run that entered its loop would hang the test.
    manager->Run();
}

// Changes that keep the player from being held prisoner where it spawned.
TEST_F(GameManagerFrameTest, TheCameraBodyTakesNoPartInTheCollisionPass)
{
    ProbeObject* player = Spawn("player", {100, 100}, CollisionResponse::Block);
    auto* camera = new Camera();
    ASSERT_TRUE(camera->Init(player));
    manager->SpawnGameObject(camera);

    player->SetVelocity(Vector2<float>(100, 0));
    ASSERT_TRUE(Frame(1000));
    EXPECT_TRUE(player->collidedWith.empty());
    // The full 100 * 0.04 = 4 units, then 2 more for the 20 ms frame: nothing pushed the player
    // back.
    EXPECT_VECTOR_NEAR(CenterOf(*player), 104.0f, 100.0f, 1e-4f);
    ASSERT_TRUE(Frame(20));
    EXPECT_VECTOR_NEAR(CenterOf(*player), 106.0f, 100.0f, 1e-4f);
}

TEST_F(GameManagerFrameTest, AProjectileNeverCollidesWithTheObjectThatFiredIt)
{
    ProbeObject* shooter = Spawn("shooter", {100, 100}, CollisionResponse::Block);
    ProbeObject* bystander = Spawn("bystander", {200, 100}, CollisionResponse::Block);
    auto* own = new Projectile();
    // The shooter moves to 104 in this frame and so reaches x = 114, past the projectile's centre
    // at 112; only the ownership keeps them from colliding.
    ASSERT_TRUE(own->Init(Vector2<float>(112, 100), Vector2<float>(1, 0), 0.0f, 3.0f));
    own->SetOwner(shooter);
    auto* stray = new Projectile();
    ASSERT_TRUE(stray->Init(Vector2<float>(190, 100), Vector2<float>(-1, 0), 0.0f, 3.0f));
    // Also owned by the shooter, so for the bystander, whose circle starts at x = 190, it is
    // somebody else's projectile.
    stray->SetOwner(shooter);
    manager->SpawnGameObject(own);
    manager->SpawnGameObject(stray);

    shooter->SetVelocity(Vector2<float>(100, 0));
    ASSERT_TRUE(Frame(1000));
    EXPECT_TRUE(shooter->collidedWith.empty());
    EXPECT_VECTOR_NEAR(CenterOf(*shooter), 104.0f, 100.0f, 1e-4f);
    // Anyone else still runs into it.
    ASSERT_EQ(bystander->collidedWith.size(), 1u);
    EXPECT_EQ(bystander->collidedWith[0], stray);
}
