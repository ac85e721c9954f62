/*
 * Installs a clock and a key source that read this object's members, and removes both in the
 * destructor. The callbacks hold this, which is why the object must not be copied.
 */
#include "ScriptedInput.h"

#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"

ScriptedInput::ScriptedInput()
{
    Platform::SetMillisecondClock([this]() { return now.load(); });
    Platform::SetKeyStateSource([this](std::uint8_t code) { return keysDown.count(code) != 0; });
}

ScriptedInput::~ScriptedInput()
{
    Platform::SetMillisecondClock(nullptr);
    Platform::SetKeyStateSource(nullptr);
}

void ScriptedInput::Hold(std::initializer_list<char> letters)
{
    // Replaces the whole set, so keys put down through Press are released too.
    keysDown.clear();
    for (char letter : letters)
    {
        keysDown.insert(static_cast<std::uint8_t>(letter));
    }
}
