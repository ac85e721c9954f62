#include "Platform/PlatformDisplay.h"
#include "Platform/PlatformKeys.h"

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <array>
#include <chrono>

namespace
{
using sf::Keyboard;
using sf::Mouse;

// The windowing library's keys a virtual-key code stands for: one, or two for
// the codes that mean either side (Shift, Control, Alt).
struct KeyMapping
{
    int code;
    Keyboard::Key key;
    Keyboard::Key alternative;
};

constexpr KeyMapping kNamedKeys[] = {
    {0x08, Keyboard::Backspace, Keyboard::Unknown},
    {0x09, Keyboard::Tab, Keyboard::Unknown},
    {0x0D, Keyboard::Enter, Keyboard::Unknown},
    {0x10, Keyboard::LShift, Keyboard::RShift},
    {0x11, Keyboard::LControl, Keyboard::RControl},
    {0x12, Keyboard::LAlt, Keyboard::RAlt},
    {0x13, Keyboard::Pause, Keyboard::Unknown},
    {0x1B, Keyboard::Escape, Keyboard::Unknown},
    {0x20, Keyboard::Space, Keyboard::Unknown},
    {0x21, Keyboard::PageUp, Keyboard::Unknown},
    {0x22, Keyboard::PageDown, Keyboard::Unknown},
    {0x23, Keyboard::End, Keyboard::Unknown},
    {0x24, Keyboard::Home, Keyboard::Unknown},
    {0x25, Keyboard::Left, Keyboard::Unknown},
    {0x26, Keyboard::Up, Keyboard::Unknown},
    {0x27, Keyboard::Right, Keyboard::Unknown},
    {0x28, Keyboard::Down, Keyboard::Unknown},
    {0x2D, Keyboard::Insert, Keyboard::Unknown},
    {0x2E, Keyboard::Delete, Keyboard::Unknown},
    {0x5B, Keyboard::LSystem, Keyboard::Unknown},
    {0x5C, Keyboard::RSystem, Keyboard::Unknown},
    {0x5D, Keyboard::Menu, Keyboard::Unknown},
    {0x6A, Keyboard::Multiply, Keyboard::Unknown},
    {0x6B, Keyboard::Add, Keyboard::Unknown},
    {0x6D, Keyboard::Subtract, Keyboard::Unknown},
    {0x6F, Keyboard::Divide, Keyboard::Unknown},
    {0xA0, Keyboard::LShift, Keyboard::Unknown},
    {0xA1, Keyboard::RShift, Keyboard::Unknown},
    {0xA2, Keyboard::LControl, Keyboard::Unknown},
    {0xA3, Keyboard::RControl, Keyboard::Unknown},
    {0xA4, Keyboard::LAlt, Keyboard::Unknown},
    {0xA5, Keyboard::RAlt, Keyboard::Unknown},
    // The punctuation keys of a US layout, named after their unshifted sign.
    {0xBA, Keyboard::Semicolon, Keyboard::Unknown},
    {0xBB, Keyboard::Equal, Keyboard::Unknown},
    {0xBC, Keyboard::Comma, Keyboard::Unknown},
    {0xBD, Keyboard::Hyphen, Keyboard::Unknown},
    {0xBE, Keyboard::Period, Keyboard::Unknown},
    {0xBF, Keyboard::Slash, Keyboard::Unknown},
    {0xC0, Keyboard::Tilde, Keyboard::Unknown},
    {0xDB, Keyboard::LBracket, Keyboard::Unknown},
    {0xDC, Keyboard::Backslash, Keyboard::Unknown},
    {0xDD, Keyboard::RBracket, Keyboard::Unknown},
    {0xDE, Keyboard::Quote, Keyboard::Unknown},
};

// Runs of codes that follow a run of keys one to one.
struct KeyRun
{
    int firstCode;
    Keyboard::Key firstKey;
    int count;
};

constexpr KeyRun kKeyRuns[] = {
    {0x30, Keyboard::Num0, 10},    // digits
    {0x41, Keyboard::A, 26},       // letters
    {0x60, Keyboard::Numpad0, 10}, // keypad digits
    {0x70, Keyboard::F1, 15},      // F1 to F15
};

struct ButtonMapping
{
    int code;
    Mouse::Button button;
};

constexpr ButtonMapping kButtons[] = {
    {0x01, Mouse::Left},     {0x02, Mouse::Right},    {0x04, Mouse::Middle},
    {0x05, Mouse::XButton1}, {0x06, Mouse::XButton2},
};

// The windowing library's global keyboard and mouse state. Each of its
// questions is a round trip to the X server, and the game polls all 256 codes
// once per live object per frame; so every key and button is asked once per
// snapshot, and the snapshot serves the polls of the next few milliseconds,
// well under one frame. Main thread only.
class KeySnapshot
{
public:
    KeySnapshot()
    {
        for (auto& keys : keysOfCode)
        {
            keys.fill(Keyboard::Unknown);
        }
        for (const KeyMapping& mapping : kNamedKeys)
        {
            keysOfCode[mapping.code] = {mapping.key, mapping.alternative};
        }
        for (const KeyRun& run : kKeyRuns)
        {
            for (int offset = 0; offset < run.count; ++offset)
            {
                keysOfCode[run.firstCode + offset][0] =
                    static_cast<Keyboard::Key>(run.firstKey + offset);
            }
        }
    }

    KeySnapshot(const KeySnapshot&) = delete;
    KeySnapshot& operator=(const KeySnapshot&) = delete;

    bool IsDown(std::uint8_t code)
    {
        if (!taken || std::chrono::steady_clock::now() - takenAt >= kLifetime)
        {
            Take();
            // From the end: taking one costs a good part of the lifetime.
            takenAt = std::chrono::steady_clock::now();
            taken = true;
        }
        return down[code];
    }

private:
    static constexpr std::chrono::milliseconds kLifetime{4};

    void Take()
    {
        down.fill(false);
        // Without an X server the windowing library ends the process at its
        // first question; with none, nothing is down.
        if (!Platform::CanOpenWindow())
        {
            return;
        }
        std::array<bool, Keyboard::KeyCount> keyDown{};
        for (int key = 0; key < Keyboard::KeyCount; ++key)
        {
            keyDown[key] = Keyboard::isKeyPressed(static_cast<Keyboard::Key>(key));
        }
        const auto isDown = [&keyDown](Keyboard::Key key)
        { return key != Keyboard::Unknown && keyDown[key]; };
        for (int code = 0; code < 256; ++code)
        {
            down[code] = isDown(keysOfCode[code][0]) || isDown(keysOfCode[code][1]);
        }
        for (const ButtonMapping& mapping : kButtons)
        {
            down[mapping.code] = Mouse::isButtonPressed(mapping.button);
        }
    }

    std::array<std::array<Keyboard::Key, 2>, 256> keysOfCode{};
    std::array<bool, 256> down{};
    std::chrono::steady_clock::time_point takenAt;
    bool taken = false;
};
} // namespace

bool Platform::SystemKeyDown(std::uint8_t virtualKey)
{
    static KeySnapshot snapshot;
    return snapshot.IsDown(virtualKey);
}
