#pragma once

#include "Input/Key.h"
#include "Input/KeyState.h"

#include <functional>

// A key handler receives the key it was registered for.
using KeyEvent = std::function<void(Vorn::Key)>;

// One key's state after the last poll and its three handlers.
struct KeyEventStructure
{
    bool hasOnPressed = false;
    bool hasOnHeld = false;
    bool hasOnReleased = false;
    KeyState state = KeyState::None;
    KeyEvent onPressed;
    KeyEvent onHeld;
    KeyEvent onReleased;
};
