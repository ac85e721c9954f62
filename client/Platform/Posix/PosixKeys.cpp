#include "Platform/PlatformKeys.h"

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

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

// The SFML keys a virtual-key code stands for: one key, or two for the codes
// that mean either side (Shift, Control, Alt).
struct KeyboardMapping
{
    int code;
    sf::Keyboard::Key key;
    sf::Keyboard::Key alternative;
};

std::vector<KeyboardMapping> BuildKeyboardMappings()
{
    const sf::Keyboard::Key none = sf::Keyboard::Unknown;
    std::vector<KeyboardMapping> mappings = {
        {0x08, sf::Keyboard::BackSpace, none},
        {0x09, sf::Keyboard::Tab, none},
        {0x0D, sf::Keyboard::Enter, none},
        {0x10, sf::Keyboard::LShift, sf::Keyboard::RShift},
        {0x11, sf::Keyboard::LControl, sf::Keyboard::RControl},
        {0x12, sf::Keyboard::LAlt, sf::Keyboard::RAlt},
        {0x1B, sf::Keyboard::Escape, none},
        {0x20, sf::Keyboard::Space, none},
        {0x25, sf::Keyboard::Left, none},
        {0x26, sf::Keyboard::Up, none},
        {0x27, sf::Keyboard::Right, none},
        {0x28, sf::Keyboard::Down, none},
        {0xA0, sf::Keyboard::LShift, none},
        {0xA1, sf::Keyboard::RShift, none},
        {0xA2, sf::Keyboard::LControl, none},
        {0xA3, sf::Keyboard::RControl, none},
        {0xA4, sf::Keyboard::LAlt, none},
        {0xA5, sf::Keyboard::RAlt, none},
    };
    for (int digit = 0; digit < 10; ++digit)
    {
        mappings.push_back(
            {0x30 + digit, static_cast<sf::Keyboard::Key>(sf::Keyboard::Num0 + digit), none});
    }
    for (int letter = 0; letter < 26; ++letter)
    {
        mappings.push_back(
            {0x41 + letter, static_cast<sf::Keyboard::Key>(sf::Keyboard::A + letter), none});
    }
    return mappings;
}

struct MouseMapping
{
    int code;
    sf::Mouse::Button button;
};

const MouseMapping kMouseMappings[] = {
    {0x01, sf::Mouse::Left},     {0x02, sf::Mouse::Right},    {0x04, sf::Mouse::Middle},
    {0x05, sf::Mouse::XButton1}, {0x06, sf::Mouse::XButton2},
};

// Every query is a round trip to the X server (tens of microseconds) and the
// game polls all 256 codes once per live object per frame. So each SFML key
// is read once for a snapshot of every code, and the snapshot serves the polls
// of the next few milliseconds, well under one frame.
class KeySnapshot
{
public:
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
        std::array<bool, sf::Keyboard::KeyCount> keyDown{};
        std::array<bool, sf::Keyboard::KeyCount> read{};
        const auto readKey = [&](sf::Keyboard::Key key)
        {
            if (!read[key])
            {
                keyDown[key] = sf::Keyboard::isKeyPressed(key);
                read[key] = true;
            }
            return keyDown[key];
        };
        down.fill(false);
        for (const KeyboardMapping& mapping : keyboard)
        {
            const bool first = readKey(mapping.key);
            const bool second =
                mapping.alternative != sf::Keyboard::Unknown && readKey(mapping.alternative);
            down[mapping.code] = first || second;
        }
        for (const MouseMapping& mapping : kMouseMappings)
        {
            down[mapping.code] = sf::Mouse::isButtonPressed(mapping.button);
        }
    }

    const std::vector<KeyboardMapping> keyboard = BuildKeyboardMappings();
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
