#include "Objects/DummyEntity.h"
#include "CapturedOutput.h"
#include "Engine/Collider.h"
#include "FrameTest.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs one poll of the input registry, as the game manager does before each
// object's update.
class DummyKeys : public FrameTest
{
protected:
    void Poll() { inputs->PollKeys(); }
};

TEST_F(DummyKeys, SquareIsCentredAtItsFixedPlaceWhateverThePositionGiven)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(500.0f, 500.0f), true));

    EXPECT_FLOAT_EQ(CenterOf(dummy).x, 100.0f);
    EXPECT_FLOAT_EQ(CenterOf(dummy).y, 100.0f);
    EXPECT_FLOAT_EQ(dummy.GetSize().x, 10.0f);
    EXPECT_FLOAT_EQ(dummy.GetSize().y, 10.0f);
    EXPECT_FLOAT_EQ(dummy.GetSpeed(), 100.0f);
    ASSERT_NE(dummy.GetCollider(), nullptr);
    EXPECT_EQ(dummy.GetCollider()->GetColliderType(), ColliderType::Rectangle);
}

TEST_F(DummyKeys, CircleHasRadiusTwenty)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(-3.0f, 7.0f), false));

    EXPECT_FLOAT_EQ(CenterOf(dummy).x, 100.0f);
    EXPECT_FLOAT_EQ(CenterOf(dummy).y, 100.0f);
    EXPECT_FLOAT_EQ(dummy.GetRadius(), 20.0f);
    EXPECT_EQ(dummy.GetCollider()->GetColliderType(), ColliderType::Circle);
}

TEST_F(DummyKeys, HandlersCountOnlyKeysHeldSinceAnEarlierPoll)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(), true));

    // First poll with D down: its held handler runs, but D is only Pressed.
    input.Hold({'D'});
    Poll();
    EXPECT_EQ(dummy.GetVelocity().x, 0.0f);
    Poll();
    EXPECT_EQ(dummy.GetVelocity().x, 100.0f);
    EXPECT_EQ(dummy.GetVelocity().y, 0.0f);

    // Z joins: up wins over nothing, and D still counts.
    input.Hold({'D', 'Z'});
    Poll();
    Poll();
    EXPECT_EQ(dummy.GetVelocity().x, 100.0f);
    EXPECT_EQ(dummy.GetVelocity().y, -100.0f);
}

TEST_F(DummyKeys, ReleasingAKeyRecomputesFromTheKeysStillHeld)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(), true));

    input.Hold({'D', 'Q'});
    Poll();
    Poll();
    // Q is tested after D, so left wins while both are held.
    EXPECT_EQ(dummy.GetVelocity().x, -100.0f);

    input.Hold({'Q'});
    Poll();
    EXPECT_EQ(dummy.GetVelocity().x, -100.0f);
    EXPECT_EQ(dummy.GetVelocity().y, 0.0f);

    input.Hold({});
    Poll();
    EXPECT_EQ(dummy.GetVelocity().x, 0.0f);
    EXPECT_FALSE(dummy.IsMoving());
}

TEST_F(DummyKeys, WithoutTheGameWindowsFocusOnlyTheHandlersMoveIt)
{
    DummyEntity* dummy = new DummyEntity();
    ASSERT_TRUE(dummy->Init(Vector2<float>(), true));
    manager->SpawnGameObject(dummy);

    // No game window in this test, hence no focus: the first frame's own
    // key reading is skipped and the handler does not count a first press.
    input.Hold({'D'});
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 100.0f);
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 102.0f);
    ASSERT_TRUE(Frame(20));
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 104.0f);
}

TEST_F(DummyKeys, SecondInitIsRefusedAndTheFirstStaysInCharge)
{
    DummyEntity dummy;
    ASSERT_TRUE(dummy.Init(Vector2<float>(), true));
    // Under the leak checker a second child made here would be reported.
    EXPECT_FALSE(dummy.Init(Vector2<float>(), false));
    EXPECT_FLOAT_EQ(dummy.GetSize().x, 10.0f);
    EXPECT_EQ(dummy.GetCollider()->GetColliderType(), ColliderType::Rectangle);

    input.Hold({'S'});
    Poll();
    Poll();
    EXPECT_EQ(dummy.GetVelocity().y, 100.0f);
}

TEST_F(DummyKeys, HandlersOfADeletedDummyNoLongerReachIt)
{
    DummyEntity* gone = new DummyEntity();
    ASSERT_TRUE(gone->Init(Vector2<float>(), true));
    delete gone;

    // Held then released: both kinds of handler of the deleted dummy run;
    // under the address checker any use of it would be reported.
    input.Hold({'D', 'S', 'Q', 'Z'});
    Poll();
    Poll();
    input.Hold({});
    Poll();

    // A dummy made later takes the keys over, and deleting an older one does
    // not take them from it.
    DummyEntity* older = new DummyEntity();
    ASSERT_TRUE(older->Init(Vector2<float>(), true));
    DummyEntity current;
    ASSERT_TRUE(current.Init(Vector2<float>(), true));
    delete older;
    input.Hold({'Z'});
    Poll();
    Poll();
    EXPECT_EQ(current.GetVelocity().y, -100.0f);
}

// Records what standard output held when each move began during a collision
// notification.
class ObservedDummy : public DummyEntity
{
public:
    using DummyEntity::SetPosition;

    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override
    {
        collisionStart = recorder->Text().size();
        inCollision = true;
        DummyEntity::OnCollision(other, collisionNormal);
        inCollision = false;
    }

    void SetPosition(float x, float y, const Vector2<float>& origin) override
    {
        if (inCollision)
        {
            outputBeforeMoves.push_back(recorder->Text().substr(collisionStart));
        }
        DummyEntity::SetPosition(x, y, origin);
    }

    CapturedOutput* recorder = nullptr;
    std::size_t collisionStart = 0;
    bool inCollision = false;
    std::vector<std::string> outputBeforeMoves;
};

TEST_F(DummyKeys, CollisionPrintsTwoLinesBeforeThePushBack)
{
    CapturedOutput recorder;
    ObservedDummy dummy;
    dummy.recorder = &recorder;
    ASSERT_TRUE(dummy.Init(Vector2<float>(), true));
    dummy.SetCollisionResponse(CollisionResponse::Block);
    dummy.SetPosition(Vector2<float>(104.0f, 100.0f), kCenter);
    dummy.SetVelocity(Vector2<float>(100.0f, 0.0f));

    dummy.OnCollision(nullptr, Vector2<float>(1.0f, 0.0f));

    ASSERT_EQ(dummy.outputBeforeMoves.size(), 1u);
    EXPECT_EQ(dummy.outputBeforeMoves[0], "Old safe position:[100.000000, 100.000000]\n"
                                          "[1.000000, 0.000000]\n");
    EXPECT_FLOAT_EQ(CenterOf(dummy).x, 100.0f);
}

TEST_F(DummyKeys, RunningIntoAWallIsReportedAndUndone)
{
    CapturedOutput recorder;
    ObservedDummy* dummy = new ObservedDummy();
    dummy->recorder = &recorder;
    ASSERT_TRUE(dummy->Init(Vector2<float>(), true));
    dummy->SetCollisionResponse(CollisionResponse::Block);
    manager->SpawnGameObject(dummy);
    // Left edge at 115: the square (right edge 105) touches it at 110.
    GameObject* wall = new GameObject();
    ASSERT_TRUE(
        wall->Init(Vector2<float>(120.0f, 100.0f), Vector2<float>(10.0f, 40.0f), sf::Color::Red));
    manager->SpawnGameObject(wall);

    input.Hold({'D'});
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE(Frame(20));
    }

    // The normal handed over is the wall's, the negation of the dummy's
    // (-1, 0): hence the negative zero.
    ASSERT_FALSE(dummy->outputBeforeMoves.empty());
    EXPECT_EQ(dummy->outputBeforeMoves[0], "Old safe position:[110.000000, 100.000000]\n"
                                           "[1.000000, -0.000000]\n");
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, 110.0f);
}
} // namespace
