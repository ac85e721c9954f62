/*
 * Names the virtual-key codes the input code passes around, one byte each. Within the digits and
 * the letters only the first has a written value and the rest count up from it, so their order
 * must stay as it is.
 */
#pragma once

#include <cstdint>

namespace Vorn
{
// Windows virtual-key codes; every value 0 to 255 is a valid key for the
// input registry, named or not.
enum class Key : std::uint8_t
{
    MouseLeft = 0x01,
    MouseRight = 0x02,
    MouseMiddle = 0x04,
    MouseX1 = 0x05,
    MouseX2 = 0x06,
    Backspace = 0x08,
    Tab = 0x09,
    Enter = 0x0D,
    Shift = 0x10,
    Control = 0x11,
    Alt = 0x12,
    Escape = 0x1B,
    Space = 0x20,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Num0 = 0x30,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A = 0x41,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    LeftShift = 0xA0,
    RightShift = 0xA1,
    LeftControl = 0xA2,
    RightControl = 0xA3,
};

// Q is 65 + 16 = 81. A letter added or dropped between A and Z shifts those after it and stops the
// build here.
static_assert(static_cast<int>(Key::D) == 68 && static_cast<int>(Key::Q) == 81 &&
                  static_cast<int>(Key::S) == 83 && static_cast<int>(Key::T) == 84 &&
                  static_cast<int>(Key::Z) == 90,
              "the game's keys keep their virtual-key codes");
} // namespace Vorn
