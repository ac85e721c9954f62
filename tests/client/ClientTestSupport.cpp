/*
 * Lets client tests run game frames without real time or a real keyboard and see what happened to
 * each object. ScriptedInput installs itself as the platform's clock and key source, and FrameTest
 * advances that clock before asking the manager for a tick. Probes write updates, collisions and
 * deletions to a journal they can share, which shows the order across objects. The remaining
 * helpers build probes, capture output and compare vectors.
 */
#include "ClientTestSupport.h"

#include <cmath>
#include <iomanip>
#include <iostream>

ScriptedInput::ScriptedInput()
{
    // Both callbacks hold this, so the object must stay in place and the destructor has to remove
    // them.
    Platform::SetMillisecondClock([this]() { return now; });
    Platform::SetKeyStateSource([this](std::uint8_t code) { return keysDown.count(code) != 0; });
}

ScriptedInput::~ScriptedInput()
{
    Platform::SetMillisecondClock(nullptr);
    Platform::SetKeyStateSource(nullptr);
}

void ScriptedInput::Hold(std::initializer_list<char> letters)
{
    // Replaces the whole set, so an empty list releases every key. Letters become their character
    // codes: 'A' is 65 and 'a' another key.
    keysDown.clear();
    for (char letter : letters)
    {
        keysDown.insert(static_cast<std::uint8_t>(letter));
    }
}

void FrameTest::SetUp()
{
    manager->Uninit();
    inputs->Uninit();
    inputs->Init();
}

void FrameTest::TearDown()
{
    manager->Uninit();
    inputs->Uninit();
}

bool FrameTest::Frame(std::uint32_t milliseconds)
{
    // A refused frame still moves the clock: two calls of 5 leave it 10 further on.
    input.now += milliseconds;
    if (!manager->Tick())
    {
        return false;
    }
    manager->Update();
    return true;
}

ProbeObject::ProbeObject(std::vector<std::string>* journal, std::string name)
    : name(std::move(name)), journal(journal)
{
}

ProbeObject::~ProbeObject()
{
    // The flag and the journal are borrowed and must outlive the probe.
    if (deletedFlag != nullptr)
    {
        *deletedFlag = true;
    }
    if (journal != nullptr)
    {
        journal->push_back("delete " + name);
    }
}

void ProbeObject::Update(float deltaTime)
{
    ++updates;
    if (journal != nullptr)
    {
        journal->push_back("update " + name);
    }
    if (onUpdate)
    {
        // Runs after the count and the journal entry but before the base update.
        onUpdate(*this);
    }
    GameObject::Update(deltaTime);
}

void ProbeObject::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    // Pushed together with the normal, so one index in both lists means one collision.
    collidedWith.push_back(other);
    normals.push_back(collisionNormal);
    if (journal != nullptr)
    {
        const ProbeObject* probe = dynamic_cast<const ProbeObject*>(other);
        journal->push_back("collision " + name + " with " + (probe ? probe->name : "?"));
    }
    GameObject::OnCollision(other, collisionNormal);
    if (onCollision)
    {
        onCollision(*this, other);
    }
}

ProbeObject* MakeCircle(const Vector2<float>& center, float radius, CollisionResponse response,
                        std::vector<std::string>* journal, const std::string& name)
{
    ProbeObject* probe = new ProbeObject(journal, name);
    EXPECT_TRUE(probe->Init(center, radius, sf::Color::White));
    probe->SetCollisionResponse(response);
    return probe;
}

ProbeObject* MakeRectangle(const Vector2<float>& center, const Vector2<float>& size,
                           CollisionResponse response)
{
    ProbeObject* probe = new ProbeObject();
    EXPECT_TRUE(probe->Init(center, size, sf::Color::Green));
    probe->SetCollisionResponse(response);
    return probe;
}

Vector2<float> CenterOf(const Entity& entity)
{
    return entity.GetPosition(Vector2<float>(0.5f, 0.5f));
}

std::string CaptureStdoutOf(const std::function<void()>& action)
{
    // Flushing first keeps earlier buffered text out of the capture.
    std::cout.flush();
    ::testing::internal::CaptureStdout();
    action();
    std::cout.flush();
    return ::testing::internal::GetCapturedStdout();
}

std::string CaptureStderrOf(const std::function<void()>& action)
{
    std::cerr.flush();
    ::testing::internal::CaptureStderr();
    action();
    std::cerr.flush();
    return ::testing::internal::GetCapturedStderr();
}

// Matches do not overlap: "aa" occurs once in "aaa". The part must not be empty, as the search
// advances by its length.
int CountOccurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
    {
        ++count;
    }
    return count;
}

::testing::AssertionResult VectorNear(const Vector2<float>& actual, float expectedX,
                                      float expectedY, float tolerance)
{
    // The bound is inclusive, so a tolerance of 0 demands equality; NaN fails.
    if (std::fabs(actual.x - expectedX) <= tolerance &&
        std::fabs(actual.y - expectedY) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::setprecision(9) << "is (" << actual.x << ", " << actual.y << "), expected ("
           << expectedX << ", " << expectedY << ") within " << tolerance;
}
