#include "Platform/PlatformKeys.h"

#include "Platform/Posix/PosixXDisplay.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <utility>
#include <vector>

namespace
{
Platform::KeyStateSource& ReplacedSource()
{
    static Platform::KeyStateSource source;
    return source;
}

// The X key symbols a virtual-key code stands for: one, or two for the codes
// that mean either side (Shift, Control, Alt).
struct KeyMapping
{
    int code;
    KeySym symbol;
    KeySym alternative;
};

std::vector<KeyMapping> BuildKeyMappings()
{
    std::vector<KeyMapping> mappings = {
        {0x08, XK_BackSpace, NoSymbol},     {0x09, XK_Tab, NoSymbol},
        {0x0D, XK_Return, NoSymbol},        {0x10, XK_Shift_L, XK_Shift_R},
        {0x11, XK_Control_L, XK_Control_R}, {0x12, XK_Alt_L, XK_Alt_R},
        {0x1B, XK_Escape, NoSymbol},        {0x20, XK_space, NoSymbol},
        {0x25, XK_Left, NoSymbol},          {0x26, XK_Up, NoSymbol},
        {0x27, XK_Right, NoSymbol},         {0x28, XK_Down, NoSymbol},
        {0xA0, XK_Shift_L, NoSymbol},       {0xA1, XK_Shift_R, NoSymbol},
        {0xA2, XK_Control_L, NoSymbol},     {0xA3, XK_Control_R, NoSymbol},
        {0xA4, XK_Alt_L, NoSymbol},         {0xA5, XK_Alt_R, NoSymbol},
    };
    for (int digit = 0; digit < 10; ++digit)
    {
        mappings.push_back({0x30 + digit, static_cast<KeySym>(XK_0 + digit), NoSymbol});
    }
    for (int letter = 0; letter < 26; ++letter)
    {
        mappings.push_back({0x41 + letter, static_cast<KeySym>(XK_a + letter), NoSymbol});
    }
    return mappings;
}

// The pointer state names the first three buttons only; the side buttons
// (codes 5 and 6) read as up, as they do through the windowing library.
struct ButtonMapping
{
    int code;
    unsigned int mask;
};
const ButtonMapping kButtons[] = {
    {0x01, Button1Mask}, // left
    {0x02, Button3Mask}, // right
    {0x04, Button2Mask}, // middle
};

// The X server's global keyboard and pointer state, which is what the
// windowing library reads too. Asking for one key is a round trip to the
// server, and the game polls all 256 codes once per live object per frame; so
// the whole keyboard is read in one request and the snapshot serves the polls
// of the next few milliseconds, well under one frame. Main thread only.
class KeySnapshot
{
public:
    KeySnapshot() : display(Platform::PosixXDisplay())
    {
        if (display == nullptr)
        {
            return;
        }
        for (const KeyMapping& mapping : BuildKeyMappings())
        {
            keyCodes[mapping.code][0] = XKeysymToKeycode(display, mapping.symbol);
            if (mapping.alternative != NoSymbol)
            {
                keyCodes[mapping.code][1] = XKeysymToKeycode(display, mapping.alternative);
            }
        }
    }

    KeySnapshot(const KeySnapshot&) = delete;
    KeySnapshot& operator=(const KeySnapshot&) = delete;

    bool IsDown(std::uint8_t code)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!taken || now - takenAt >= kLifetime)
        {
            Take();
            takenAt = now;
            taken = true;
        }
        return down[code];
    }

private:
    static constexpr std::chrono::milliseconds kLifetime{4};

    void Take()
    {
        down.fill(false);
        if (display == nullptr)
        {
            return;
        }
        char keys[32] = {};
        XQueryKeymap(display, keys);
        const auto isPressed = [&keys](KeyCode keyCode)
        { return keyCode != 0 && (keys[keyCode / 8] & (1 << (keyCode % 8))) != 0; };
        for (int code = 0; code < 256; ++code)
        {
            down[code] = isPressed(keyCodes[code][0]) || isPressed(keyCodes[code][1]);
        }

        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                          &windowX, &windowY, &buttons))
        {
            for (const ButtonMapping& mapping : kButtons)
            {
                down[mapping.code] = (buttons & mapping.mask) != 0;
            }
        }
    }

    Display* const display;
    std::array<std::array<KeyCode, 2>, 256> keyCodes{};
    std::array<bool, 256> down{};
    std::chrono::steady_clock::time_point takenAt;
    bool taken = false;
};
} // namespace

bool Platform::IsKeyDown(std::uint8_t virtualKey)
{
    if (ReplacedSource())
    {
        return ReplacedSource()(virtualKey);
    }
    static KeySnapshot snapshot;
    return snapshot.IsDown(virtualKey);
}

void Platform::SetKeyStateSource(KeyStateSource source)
{
    ReplacedSource() = std::move(source);
}
