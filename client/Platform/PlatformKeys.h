#pragma once

#include <cstdint>
#include <functional>

// The key-state seam of the input poll. Codes are Windows virtual-key codes,
// mouse buttons (1, 2, 4, 5, 6) included. Tests replace the source with a
// scripted one so that frames replay exactly. Main thread only.
namespace Platform
{
using KeyStateSource = std::function<bool(std::uint8_t virtualKey)>;

// Whether the key is down right now, whichever window has the focus.
bool IsKeyDown(std::uint8_t virtualKey);

// An empty source restores the system one.
void SetKeyStateSource(KeyStateSource source);

// The system's own answer, whatever source is set; each system has one.
bool SystemKeyDown(std::uint8_t virtualKey);
} // namespace Platform
