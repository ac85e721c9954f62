#pragma once

#include "Managers/KeyEventStructure.h"

#include <array>

// The keyboard registry: a four-state key state and up to three handlers for
// each of the 256 key codes, read from the system's asynchronous key state at
// every poll. Main thread only; handlers run inside PollKeys.
class InputsManager
{
public:
    static InputsManager* GetInstance();
    ~InputsManager();
    InputsManager(const InputsManager&) = delete;
    InputsManager& operator=(const InputsManager&) = delete;

    bool Init();
    void Uninit();
    // Advances every key code, 0 to 255 in order; does nothing before Init.
    void PollKeys();
    KeyEventStructure& GetGeyEventStructure(Vorn::Key key);
    KeyState GetKeyState(Vorn::Key key) const;
    // Pressed or held; never while the game's keys are suspended.
    bool IsKeyDown(Vorn::Key key) const;
    // While a menu is open over the game, its keys do nothing in the game.
    void SetSuspended(bool isSuspended) { suspended = isSuspended; }
    bool IsSuspended() const { return suspended; }
    // Pressed, Held or Released; a later registration replaces the earlier one.
    void RegisterEventToKey(Vorn::Key key, KeyState state, const KeyEvent& event);
    void UnregisterEventFromKey(Vorn::Key key, KeyState state);
    void UnregisterAllEventsFromKey(Vorn::Key key);

private:
    InputsManager();

    static constexpr int kKeyCount = 256;

    bool isInitialized;
    bool suspended = false;
    std::array<KeyEventStructure, kKeyCount> keyEvents;
};
