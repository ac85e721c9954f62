#pragma once

#include <cstdint>
#include <string>

struct GameKeys;

// The line that tells a player what the keys do, naming the keys they press
// (by position, the layout's own). Shown at the start of a match, while the
// keys are new, and whenever the help key is held.
struct KeysHelp
{
    static constexpr std::uint32_t kShownAtStart = 10000;

    static std::string Line(const GameKeys& keys);
    static bool IsShown(std::uint32_t sinceMatchStart, bool isHelpKeyDown);
};
