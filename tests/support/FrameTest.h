#pragma once

#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "ScriptedInput.h"

#include <gtest/gtest.h>

#include <cstdint>

// Frames of the game manager driven through the scripted clock and keys,
// without a window. Every case starts and ends with the process-wide game
// state empty (game manager, input registry, game window, the client
// component's entity tables), whichever case ran before it.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the clock; when the tick accepts the frame, runs the update.
    bool Frame(std::uint32_t milliseconds = 20);

    GameManager* manager = GameManager::GetInstance();
    InputsManager* inputs = InputsManager::GetInstance();
    ScriptedInput input;

private:
    void ResetProcessState();
};
