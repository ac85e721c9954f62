/*
 * Builds the help line from the names GameKeys gives the keys, and decides when it shows.
 */
#include "Input/KeysHelp.h"

#include "Input/GameKeys.h"

std::string KeysHelp::Line(const GameKeys& keys)
{
    return "Walk " + GameKeys::NameOf(keys.up) + " " + GameKeys::NameOf(keys.left) + " " +
           GameKeys::NameOf(keys.down) + " " + GameKeys::NameOf(keys.right) + ", fire " +
           GameKeys::NameOf(keys.fire) + ", scores Tab, menu M, help H";
}

bool KeysHelp::IsShown(std::uint32_t sinceMatchStart, bool isHelpKeyDown)
{
    // At exactly 10000 the opening display is over.
    return isHelpKeyDown || sinceMatchStart < kShownAtStart;
}
