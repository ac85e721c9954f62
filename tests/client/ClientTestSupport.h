#pragma once

#include "Collider.h"
#include "GameObject.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A millisecond clock and a keyboard that the test moves by hand, so that a
// frame replays exactly and nothing sleeps.
class ScriptedInput
{
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    std::uint32_t now = 0;
    std::set<std::uint8_t> keysDown;

    void Press(std::uint8_t code) { keysDown.insert(code); }
    void Release(std::uint8_t code) { keysDown.erase(code); }
    void Hold(std::initializer_list<char> letters);
};

// Frames of the game manager driven through its clock, without a window.
// Resets the game manager and the input registry before and after each test.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the clock; when the tick accepts the frame, runs the update.
    bool Frame(std::uint32_t milliseconds);

    GameManager* manager = GameManager::GetInstance();
    InputsManager* inputs = InputsManager::GetInstance();
    ScriptedInput input;
};

// A game object that records what the game manager does to it.
class ProbeObject : public GameObject
{
public:
    explicit ProbeObject(std::vector<std::string>* journal = nullptr, std::string name = "");
    ~ProbeObject() override;

    void Update(float deltaTime) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;

    std::string name;
    std::vector<std::string>* journal;
    int updates = 0;
    std::vector<GameObject*> collidedWith;
    std::vector<Vector2<float>> normals;
    std::function<void(ProbeObject&)> onUpdate;
    std::function<void(ProbeObject&, GameObject*)> onCollision;
    bool* deletedFlag = nullptr;
};

// Circle and rectangle probes, initialised at a centre.
ProbeObject* MakeCircle(const Vector2<float>& center, float radius,
                        CollisionResponse response = CollisionResponse::Passive,
                        std::vector<std::string>* journal = nullptr, const std::string& name = "");
ProbeObject* MakeRectangle(const Vector2<float>& center, const Vector2<float>& size,
                           CollisionResponse response = CollisionResponse::Passive);

Vector2<float> CenterOf(const Entity& entity);

// Text of standard output written while the callable runs.
std::string CaptureStdoutOf(const std::function<void()>& action);
std::string CaptureStderrOf(const std::function<void()>& action);
int CountOccurrences(const std::string& text, const std::string& part);

// Both components within the tolerance; the failure names the values.
::testing::AssertionResult VectorNear(const Vector2<float>& actual, float expectedX,
                                      float expectedY, float tolerance);

#define EXPECT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    EXPECT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
#define ASSERT_VECTOR_NEAR(actual, expectedX, expectedY, tolerance)                                \
    ASSERT_TRUE(VectorNear((actual), (expectedX), (expectedY), (tolerance))) << #actual
