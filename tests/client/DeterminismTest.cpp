#include "CapturedOutput.h"
#include "Objects/Camera.h"
#include "Objects/Player.h"
#include "PositionChecks.h"
#include "WindowFrameTest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
struct ScriptedFrame
{
    std::uint32_t advance;
    std::vector<char> keys;
    bool accepted;
    Vector2<float> player;
};

// Worked out by hand: 200 units per second times each frame's delta time;
// the first frame lasts 0.04 s, a frame under 5 ms is skipped, and a stall
// counts as 0.04 s.
const std::vector<ScriptedFrame> kScript = {
    {1000, {'D'}, true, {108, 100}},             // 0.04 s right
    {20, {'D', 'S'}, true, {112, 104}},          // 0.02 s down-right
    {3, {'D', 'S'}, false, {112, 104}},          // too soon: nothing happens
    {7, {'Z'}, true, {112, 102}},                // 0.01 s since the last frame, up
    {170, {'Q', 'Z'}, true, {104, 94}},          // a stall: 0.04 s up-left
    {25, {}, true, {104, 94}},                   // no key: stands still
    {25, {'Q', 'D'}, true, {99, 94}},            // left wins, 0.025 s
    {16, {'S', 'D'}, true, {102.2f, 97.2f}},     // 0.016 s down-right
    {5, {'Z', 'Q', 'S'}, true, {101.2f, 96.2f}}, // up wins, 0.005 s
};

class DeterminismTest : public WindowFrameTest
{
protected:
    // Plays the script on a fresh scene; returns the player's centre after
    // every frame.
    std::vector<Vector2<float>> Play()
    {
        manager->Uninit();
        input.now = 0;
        CaptureStdoutOf([&] { EXPECT_TRUE(manager->Init()); });
        std::vector<Vector2<float>> trace;
        CaptureStdoutOf(
            [&]
            {
                for (const ScriptedFrame& frame : kScript)
                {
                    input.keysDown.clear();
                    for (char key : frame.keys)
                    {
                        input.Press(static_cast<std::uint8_t>(key));
                    }
                    EXPECT_EQ(Frame(frame.advance), frame.accepted);
                    trace.push_back(CenterOf(*manager->GetPlayer()));
                    auto* camera =
                        dynamic_cast<Camera*>(*std::next(manager->GetGameObjects().begin()));
                    const sf::Vector2f view = camera->GetView().getCenter();
                    EXPECT_EQ(view, sf::Vector2f(trace.back().x, trace.back().y));
                }
            });
        return trace;
    }
};
} // namespace

TEST_F(DeterminismTest, AFixedScriptOfFramesAndKeysGivesThePositionsWorkedOutByHand)
{
    const std::vector<Vector2<float>> trace = Play();
    ASSERT_EQ(trace.size(), kScript.size());
    for (std::size_t index = 0; index < kScript.size(); ++index)
    {
        SCOPED_TRACE("frame " + std::to_string(index + 1));
        EXPECT_VECTOR_NEAR(trace[index], kScript[index].player.x, kScript[index].player.y, 1e-3f);
    }
}

TEST_F(DeterminismTest, ReplayingTheScriptGivesBitForBitTheSamePositions)
{
    const std::vector<Vector2<float>> first = Play();
    const std::vector<Vector2<float>> second = Play();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t index = 0; index < first.size(); ++index)
    {
        EXPECT_EQ(first[index].x, second[index].x);
        EXPECT_EQ(first[index].y, second[index].y);
    }
}
