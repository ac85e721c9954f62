#pragma once

#include "Entity.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Vector2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <sstream>
#include <streambuf>

// Game frames driven by a scripted millisecond clock and a scripted keyboard,
// so that each frame replays exactly. The game manager and the input registry
// start each test empty and initialised, and are emptied after it.
class ArenaFrames : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the clock on and runs the update when the tick accepts the frame.
    bool Frame(std::uint32_t milliseconds = 20);
    // The keys (letters as their upper-case codes) that are down from now on.
    void Hold(std::initializer_list<char> letters);

    GameManager* manager = GameManager::GetInstance();
    InputsManager* inputs = InputsManager::GetInstance();
    std::uint32_t now = 0;
    std::set<std::uint8_t> keysDown;
};

// Sends standard output to a string while it lives, so that a test can read
// what was written so far at any moment.
class StdoutRecorder
{
public:
    StdoutRecorder();
    ~StdoutRecorder();
    StdoutRecorder(const StdoutRecorder&) = delete;
    StdoutRecorder& operator=(const StdoutRecorder&) = delete;

    std::string Text() const { return recorded.str(); }

private:
    std::ostringstream recorded;
    std::streambuf* previous;
};

inline Vector2<float> CentreOf(const Entity& entity)
{
    return entity.GetPosition(Vector2<float>(0.5f, 0.5f));
}
