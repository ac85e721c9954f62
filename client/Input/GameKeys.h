#pragma once

#include "Input/Key.h"

#include <string>

// The keys that walk and fire. By letter, the keys named Z Q S D and T; by
// position, whatever keys the layout in use puts where a US keyboard has
// W A S D and T (Z Q S D T on a French one): the places are turned into the
// layout's keys once, at start, and the keys are polled as any other.
struct GameKeys
{
    Vorn::Key up = Vorn::Key::Z;
    Vorn::Key left = Vorn::Key::Q;
    Vorn::Key down = Vorn::Key::S;
    Vorn::Key right = Vorn::Key::D;
    Vorn::Key fire = Vorn::Key::T;

    static GameKeys ByLetter() { return GameKeys(); }
    // A place where the layout has no key the game can poll keeps its letter.
    static GameKeys ByPosition();

    // The keys the game polls from now on; by letter until set. Main thread
    // only.
    static void Use(const GameKeys& keys);
    static const GameKeys& InUse();

    // What a key is called on the keyboard: its letter, digit or sign.
    static std::string NameOf(Vorn::Key key);
};
