/*
 * Turns the system's plain up-or-down answer for each key code into a four-state cycle and runs
 * the registered handlers as a key moves through it. PollKeys drives everything: a key found down
 * goes to Pressed and then Held, a key found up goes to Released and then None. Registering only
 * stores a handler and its flag in the key's entry, and the queries read what the last poll left
 * there. Init has to come before the first poll that should count, and Uninit drops handlers and
 * states alike.
 */
#include "Managers/InputsManager.h"

#include "Platform/PlatformKeys.h"

#include <cstdint>
#include <iostream>

namespace
{
const char* const kInvalidState = "InputsManager::RegisterEventToKey(): Invalid KeyState.";

// Goes by the flag, which RegisterEventToKey raises only with a non-empty handler; calling an
// empty std::function would throw.
void Run(bool registered, const KeyEvent& handler, Vorn::Key key)
{
    if (registered)
    {
        handler(key);
    }
}
} // namespace

InputsManager* InputsManager::GetInstance()
{
    static InputsManager instance;
    return &instance;
}

InputsManager::InputsManager() : isInitialized(false)
{
    Uninit();
}

InputsManager::~InputsManager()
{
    Uninit();
}

bool InputsManager::Init()
{
    // A second Init without an Uninit between them fails and leaves handlers and states as they
    // are.
    if (isInitialized)
    {
        return false;
    }
    isInitialized = true;
    return true;
}

void InputsManager::Uninit()
{
    for (KeyEventStructure& entry : keyEvents)
    {
        // The state goes with the handlers, so a key held down across Uninit and Init counts as a
        // new press at the next poll.
        entry = KeyEventStructure();
    }
    suspended = false;
    isInitialized = false;
}

void InputsManager::PollKeys()
{
    if (!isInitialized)
    {
        return;
    }
    for (int code = 0; code < kKeyCount; ++code)
    {
        const Vorn::Key key = static_cast<Vorn::Key>(code);
        KeyEventStructure& entry = keyEvents[code];
        const bool down = Platform::IsKeyDown(static_cast<std::uint8_t>(code));
        switch (entry.state)
        {
        case KeyState::None:
        // Released lasts one poll. A key that is down again by then goes straight to Pressed
        // without passing through None.
        case KeyState::Released:
            if (down)
            {
                // The state changes before the handlers run, so a handler that asks for this key
                // sees the new one.
                entry.state = KeyState::Pressed;
                Run(entry.hasOnPressed, entry.onPressed, key);
                // A press is also the first held poll: a key down for three polls runs onPressed
                // once and onHeld three times, then onReleased once.
                Run(entry.hasOnHeld, entry.onHeld, key);
            }
            else
            {
                entry.state = KeyState::None;
            }
            break;
        case KeyState::Pressed:
        case KeyState::Held:
            if (down)
            {
                entry.state = KeyState::Held;
                Run(entry.hasOnHeld, entry.onHeld, key);
            }
            else
            {
                entry.state = KeyState::Released;
                Run(entry.hasOnReleased, entry.onReleased, key);
            }
            break;
        }
    }
}

KeyEventStructure& InputsManager::GetGeyEventStructure(Vorn::Key key)
{
    // Narrowing to one byte keeps the index within 0 to 255, the bounds of the array.
    return keyEvents[static_cast<std::uint8_t>(key)];
}

KeyState InputsManager::GetKeyState(Vorn::Key key) const
{
    return keyEvents[static_cast<std::uint8_t>(key)].state;
}

bool InputsManager::IsKeyDown(Vorn::Key key) const
{
    // Suspension acts on this answer alone: PollKeys still moves the states and runs handlers, and
    // GetKeyState still tells the real state.
    if (suspended)
    {
        return false;
    }
    const KeyState state = GetKeyState(key);
    return state == KeyState::Pressed || state == KeyState::Held;
}

void InputsManager::RegisterEventToKey(Vorn::Key key, KeyState state, const KeyEvent& event)
{
    // Refused before the entry is touched, so a handler registered earlier stays in place.
    if (!event)
    {
        std::cerr << "RegisterEventToKey: Event function is null!" << std::endl;
        return;
    }
    KeyEventStructure& entry = GetGeyEventStructure(key);
    switch (state)
    {
    case KeyState::Pressed:
        entry.onPressed = event;
        entry.hasOnPressed = true;
        return;
    case KeyState::Held:
        entry.onHeld = event;
        entry.hasOnHeld = true;
        return;
    case KeyState::Released:
        entry.onReleased = event;
        entry.hasOnReleased = true;
        return;
    // None has no handler of its own, so it drops through to the error message and nothing is
    // stored.
    case KeyState::None:
        break;
    }
    std::cerr << kInvalidState << std::endl;
}

void InputsManager::UnregisterEventFromKey(Vorn::Key key, KeyState state)
{
    KeyEventStructure& entry = GetGeyEventStructure(key);
    switch (state)
    {
    case KeyState::Pressed:
        entry.onPressed = nullptr;
        entry.hasOnPressed = false;
        return;
    case KeyState::Held:
        entry.onHeld = nullptr;
        entry.hasOnHeld = false;
        return;
    case KeyState::Released:
        entry.onReleased = nullptr;
        entry.hasOnReleased = false;
        return;
    case KeyState::None:
        break;
    }
    std::cerr << kInvalidState << std::endl;
}

void InputsManager::UnregisterAllEventsFromKey(Vorn::Key key)
{
    // The state is kept: resetting the whole entry, as Uninit does, would turn a key still held
    // into a new press.
    KeyEventStructure& entry = GetGeyEventStructure(key);
    entry.onPressed = nullptr;
    entry.onHeld = nullptr;
    entry.onReleased = nullptr;
    entry.hasOnPressed = false;
    entry.hasOnHeld = false;
    entry.hasOnReleased = false;
}
