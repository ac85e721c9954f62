#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <set>

// A millisecond clock and a keyboard that the test moves by hand, so that a
// frame replays exactly and nothing sleeps. They stand in for the system's
// for the life of the object; the system's come back afterwards.
class ScriptedInput
{
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // The clock is read by the client's receive thread too (its lines' flush
    // and the reports' arrival times), while the test thread moves it.
    std::atomic<std::uint32_t> now{0};
    std::set<std::uint8_t> keysDown;

    void Press(std::uint8_t code) { keysDown.insert(code); }
    void Release(std::uint8_t code) { keysDown.erase(code); }
    // The keys (letters as their upper-case codes) that are down from now on.
    void Hold(std::initializer_list<char> letters);
};
