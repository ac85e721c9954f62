/*
 * Feeds the platform's clock and key state from fixture members, so a test changes now and
 * keysDown and then runs a frame.
 */
#include "ArenaFrames.h"

#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"

#include <iostream>

void ArenaFrames::SetUp()
{
    Platform::SetMillisecondClock([this] { return now; });
    Platform::SetKeyStateSource([this](std::uint8_t code) { return keysDown.count(code) != 0; });
    manager->Uninit();
    inputs->Uninit();
    inputs->Init();
}

void ArenaFrames::TearDown()
{
    // Both lambdas capture this fixture, so they are taken out below before it is destroyed.
    manager->Uninit();
    inputs->Uninit();
    Platform::SetMillisecondClock(nullptr);
    Platform::SetKeyStateSource(nullptr);
}

bool ArenaFrames::Frame(std::uint32_t milliseconds)
{
    // A refused frame keeps its time: the next tick sees the clock moved by both steps.
    now += milliseconds;
    if (!manager->Tick())
    {
        return false;
    }
    manager->Update();
    return true;
}

void ArenaFrames::Hold(std::initializer_list<char> letters)
{
    // Replaces the earlier keys, so an empty list releases them all.
    keysDown.clear();
    for (char letter : letters)
    {
        keysDown.insert(static_cast<std::uint8_t>(letter));
    }
}

StdoutRecorder::StdoutRecorder() : previous(std::cout.rdbuf(recorded.rdbuf())) {}

// Puts the old buffer back before the recorded string stream is destroyed; nested recorders must
// end in reverse order.
StdoutRecorder::~StdoutRecorder()
{
    std::cout.rdbuf(previous);
}
