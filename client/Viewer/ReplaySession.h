#pragma once

#include "Replay/DemoCursor.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct DemoEvent;
class DemoReader;

// A recording played in the game: its events reach the client's packet
// handling in time order, as if received, on the main thread, by a clock of
// its own that pauses, runs at one of a few speeds and jumps. A jump starts
// from an empty match: the latest keyframe before the target, then the events
// up to it at once. The end pauses. The reader must outlive the session.
class ReplaySession
{
public:
    static constexpr std::uint32_t kStep = 5000;
    static constexpr std::size_t kSpeeds = 6;
    static constexpr float kSpeed[kSpeeds] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
    static constexpr std::size_t kNormalSpeed = 2;

    explicit ReplaySession(const DemoReader& reader);
    // Gives the match clock back to the frame.
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // A frame of the game: seconds of the frame clock went by. Plays the
    // events due, and drives the match clock.
    void Advance(float seconds);
    // At the end, plays again from the start.
    void TogglePause();
    void Faster();
    void Slower();
    // Clamped to the recording.
    void JumpTo(std::uint32_t target);
    void JumpBy(std::int64_t milliseconds);

    std::uint32_t Time() const { return static_cast<std::uint32_t>(playTime); }
    std::uint32_t Length() const { return length; }
    float Speed() const { return kSpeed[speedIndex]; }
    bool IsPaused() const { return isPaused; }
    bool IsAtEnd() const;
    // Time, length and speed, or that it is paused or over.
    std::string StatusLine() const;
    // "12.3 s" and "1:05" as the console and the HUD say them.
    static std::string Seconds(std::uint32_t milliseconds);
    static std::string Clock(std::uint32_t milliseconds);
    static std::string SpeedName(float speed);

private:
    // What a Server would relay, numbered in the order played.
    void Play(const DemoEvent& event);
    // Every player, avatar and shot of the match leaves.
    void Clear();
    void DriveClock();

    DemoCursor cursor;
    std::uint32_t length;
    double playTime = 0.0;
    std::size_t speedIndex = kNormalSpeed;
    bool isPaused = false;
    bool hasEnded = false;
    std::uint32_t nextNumber = 1;
};
