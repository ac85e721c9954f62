/*
 * Feeds recorded packets to the client's packet handler by a play time counted in milliseconds.
 * Advance moves that time and plays what has come due, while JumpTo empties the match and rebuilds
 * it up to the target. Each played event sets the match clock to its own moment, so the public
 * calls that change time, pause or speed end by driving the clock back to the session's time.
 */
#include "Viewer/ReplaySession.h"

#include "Engine/MatchClock.h"
#include "Managers/GameManager.h"
#include "Match/RemoteShot.h"
#include "Net/ClientPacketHandler.h"
#include "Net/Packet.h"
#include "Replay/DemoEvent.h"
#include "Replay/DemoReader.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

ReplaySession::ReplaySession(const DemoReader& reader) : cursor(reader), length(reader.Length())
{
    DriveClock();
}

ReplaySession::~ReplaySession()
{
    MatchClock::Release();
}

void ReplaySession::Advance(float seconds)
{
    if (!isPaused)
    {
        // A frame of 0.016 s at 2x adds 32 ms. The sum is a double, so the fractions of slow play
        // add up instead of being cut each frame.
        playTime = std::min(playTime + static_cast<double>(seconds) * 1000.0 * Speed(),
                            static_cast<double>(length));
    }
    // Paused after a jump, the events of its very moment are still due.
    for (const DemoEvent* next = cursor.Peek(); next != nullptr && next->time <= playTime;
         next = cursor.Peek())
    {
        DemoEvent event;
        cursor.Next(event);
        Play(event);
    }
    // hasEnded makes this happen once per arrival: the end is not announced again on each frame
    // spent there.
    if (IsAtEnd() && !hasEnded)
    {
        hasEnded = true;
        // The last moment stays on the screen, as a player left it.
        isPaused = true;
        std::cout << "Replay(End): The recording ends at " << Seconds(length) << "." << std::endl;
    }
    DriveClock();
}

void ReplaySession::TogglePause()
{
    if (IsAtEnd())
    {
        // JumpTo leaves isPaused alone, and the end had set it, so it is cleared afterwards.
        JumpTo(0);
        isPaused = false;
    }
    else
    {
        isPaused = !isPaused;
    }
    std::cout << "Replay(Pause): " << (isPaused ? "Paused at " : "Playing from ") << Seconds(Time())
              << "." << std::endl;
    DriveClock();
}

void ReplaySession::Faster()
{
    speedIndex = std::min(speedIndex + 1, kSpeeds - 1);
    std::cout << "Replay(Speed): " << SpeedName(Speed()) << "." << std::endl;
    DriveClock();
}

void ReplaySession::Slower()
{
    // The index is unsigned: taking one from 0 would wrap round instead of stopping at the slowest
    // speed.
    speedIndex = speedIndex > 0 ? speedIndex - 1 : 0;
    std::cout << "Replay(Speed): " << SpeedName(Speed()) << "." << std::endl;
    DriveClock();
}

void ReplaySession::JumpBy(std::int64_t milliseconds)
{
    // Signed 64-bit, so that 3000 - 5000 is -2000 and clamps to 0 rather than wrapping.
    const std::int64_t target = static_cast<std::int64_t>(Time()) + milliseconds;
    JumpTo(static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, length)));
}

void ReplaySession::JumpTo(std::uint32_t target)
{
    target = std::min(target, length);
    // The old match goes first, or players and shots from after the target would remain when
    // jumping back.
    Clear();
    std::vector<DemoEvent> state;
    cursor.SeekTo(target, state);
    for (const DemoEvent& event : state)
    {
        Play(event);
    }
    // Strictly before the target: events at that very millisecond stay in the cursor for the next
    // Advance.
    for (const DemoEvent* next = cursor.Peek(); next != nullptr && next->time < target;
         next = cursor.Peek())
    {
        DemoEvent event;
        cursor.Next(event);
        Play(event);
    }
    playTime = target;
    // Reached again, even by this jump, the end pauses again.
    hasEnded = false;
    DriveClock();
    std::cout << "Replay(Jump): At " << Seconds(target) << "." << std::endl;
}

bool ReplaySession::IsAtEnd() const
{
    return playTime >= static_cast<double>(length);
}

void ReplaySession::Play(const DemoEvent& event)
{
    // Its arrival is the moment the Server took it.
    MatchClock::Drive(event.time, 0.0f);
    // A copy, as the event is const and its header is about to be renumbered.
    Packet packet = event.packet;
    // Reports carry their senders' own counters, greetings and leaves the
    // Server's: in one recording's order, they are all news.
    packet.GetHeader().messageNumber = nextNumber++;
    HandleClientPacket(packet, nullptr);
}

void ReplaySession::Clear()
{
    // The arena stays: it is the recording's, whatever the moment.
    ForgetPlayers();
    for (GameObject* object : GameManager::GetInstance()->GetGameObjects())
    {
        if (dynamic_cast<RemoteShot*>(object) != nullptr)
        {
            object->Destroy();
        }
    }
}

void ReplaySession::DriveClock()
{
    // Speed 0 holds the match clock still during a pause.
    MatchClock::Drive(Time(), isPaused ? 0.0f : Speed());
}

std::string ReplaySession::StatusLine() const
{
    std::string line =
        "Replay " + Clock(Time()) + " / " + Clock(length) + ", " + SpeedName(Speed());
    if (IsAtEnd())
    {
        return line + ", the end";
    }
    return isPaused ? line + ", paused" : line;
}

std::string ReplaySession::Seconds(std::uint32_t milliseconds)
{
    char text[32];
    // Tenths are cut, not rounded: 12990 ms gives "12.9 s".
    std::snprintf(text, sizeof text, "%u.%u s", milliseconds / 1000, milliseconds % 1000 / 100);
    return text;
}

std::string ReplaySession::Clock(std::uint32_t milliseconds)
{
    const std::uint32_t seconds = milliseconds / 1000;
    char text[32];
    // Minutes run on past the hour: 3725000 ms gives "62:05".
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

std::string ReplaySession::SpeedName(float speed)
{
    char text[16];
    // %g drops idle zeros: "0.25x", "2x".
    std::snprintf(text, sizeof text, "%gx", static_cast<double>(speed));
    return text;
}
