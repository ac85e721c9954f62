#pragma once

#include <cstdint>

// The keyboard layout seam: which key a physical key is in the layout in use.
namespace Platform
{
// The Windows virtual-key code of the key at a place of the keyboard, named
// by its PC scan code (set 1: 0x11 is where a US keyboard has W), in the
// current layout; 0 when the layout puts no key there that the game can
// poll (a letter, a digit or a punctuation key).
std::uint8_t VirtualKeyAtScanCode(std::uint8_t scanCode);
} // namespace Platform
