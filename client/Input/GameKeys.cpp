/*
 * Turns five fixed key places into the keys the layout in use has there, and keeps the one set of
 * keys the process polls. ByPosition builds a set, Use copies it into a shared static, and InUse
 * returns a reference to that static, so a later Use shows through references already held.
 */
#include "Input/GameKeys.h"

#include "Platform/PlatformKeyLayout.h"

namespace
{
// Set-1 scan codes of the places of W A S D and T on a US keyboard.
constexpr std::uint8_t kUpPlace = 0x11;
constexpr std::uint8_t kLeftPlace = 0x1E;
constexpr std::uint8_t kDownPlace = 0x1F;
constexpr std::uint8_t kRightPlace = 0x20;
constexpr std::uint8_t kFirePlace = 0x14;

GameKeys& Current()
{
    static GameKeys keys;
    return keys;
}

Vorn::Key KeyAt(std::uint8_t place, Vorn::Key letter)
{
    const std::uint8_t key = Platform::VirtualKeyAtScanCode(place);
    return key != 0 ? static_cast<Vorn::Key>(key) : letter;
}

struct Sign
{
    std::uint8_t virtualKey;
    const char* name;
};

constexpr Sign kSigns[] = {
    {0xBA, ";"}, {0xBB, "="}, {0xBC, ","},  {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
    {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"},
};
} // namespace

GameKeys GameKeys::ByPosition()
{
    const GameKeys letters;
    GameKeys keys;
    keys.up = KeyAt(kUpPlace, letters.up);
    keys.left = KeyAt(kLeftPlace, letters.left);
    keys.down = KeyAt(kDownPlace, letters.down);
    keys.right = KeyAt(kRightPlace, letters.right);
    keys.fire = KeyAt(kFirePlace, letters.fire);
    return keys;
}

void GameKeys::Use(const GameKeys& keys)
{
    Current() = keys;
}

const GameKeys& GameKeys::InUse()
{
    return Current();
}

std::string GameKeys::NameOf(Vorn::Key key)
{
    // Virtual-key codes of letters and digits equal their ASCII codes, so the code is itself the
    // character: Key::Z is 0x5A, which is 'Z'.
    const auto code = static_cast<std::uint8_t>(key);
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
    {
        return std::string(1, static_cast<char>(code));
    }
    for (const Sign& sign : kSigns)
    {
        if (sign.virtualKey == code)
        {
            return sign.name;
        }
    }
    // A key found in neither group is shown by number: Tab, 0x09, gives "#9".
    return "#" + std::to_string(code);
}
