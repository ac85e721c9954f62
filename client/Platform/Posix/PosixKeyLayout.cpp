#include "Platform/PlatformDisplay.h"
#include "Platform/PlatformKeyLayout.h"
#include "Platform/Posix/PosixXDisplay.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace
{
struct Punctuation
{
    KeySym symbol;
    std::uint8_t virtualKey;
};

// The punctuation keys the key-state poll knows, by their unshifted sign.
constexpr Punctuation kPunctuation[] = {
    {XK_semicolon, 0xBA}, {XK_equal, 0xBB},        {XK_comma, 0xBC},      {XK_minus, 0xBD},
    {XK_period, 0xBE},    {XK_slash, 0xBF},        {XK_grave, 0xC0},      {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
};

// X numbers its key codes from 8: the evdev code plus 8, where the evdev
// code of a PC key is its set-1 scan code.
constexpr unsigned int kKeyCodeOffset = 8;
} // namespace

std::uint8_t Platform::VirtualKeyAtScanCode(std::uint8_t scanCode)
{
    if (!CanOpenWindow())
    {
        return 0;
    }
    Display* display = PosixXDisplay();
    if (display == nullptr)
    {
        return 0;
    }
    // The first group and level: the sign the key types without a modifier.
    const KeySym symbol =
        XkbKeycodeToKeysym(display, static_cast<KeyCode>(scanCode + kKeyCodeOffset), 0, 0);
    if (symbol >= XK_a && symbol <= XK_z)
    {
        return static_cast<std::uint8_t>('A' + (symbol - XK_a));
    }
    if (symbol >= XK_A && symbol <= XK_Z)
    {
        return static_cast<std::uint8_t>('A' + (symbol - XK_A));
    }
    if (symbol >= XK_0 && symbol <= XK_9)
    {
        return static_cast<std::uint8_t>('0' + (symbol - XK_0));
    }
    for (const Punctuation& sign : kPunctuation)
    {
        if (sign.symbol == symbol)
        {
            return sign.virtualKey;
        }
    }
    return 0;
}
