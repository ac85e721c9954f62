#pragma once

#include <string>

// Received text as it may be printed or logged: control characters (C0, DEL
// and the C1 range U+0080 to U+009F), bytes that are not well-formed UTF-8 and
// the backslash itself become \xNN (per byte) or \\, so that a peer can
// neither forge a line of our logs nor send commands to a terminal. Printable
// text, accented letters included, is kept as it came.
std::string EscapedText(const std::string& received);
