/*
 * Copies received text from left to right, deciding at each position between keeping, doubling and
 * escaping. ASCII is settled byte by byte; anything higher goes through Utf8::Decode, whose length
 * says how far to advance.
 */
#include "Util/EscapedText.h"

#include "Util/Utf8.h"

#include <cstddef>

namespace
{
void AppendByte(std::string& out, unsigned char byte)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0f];
}
} // namespace

std::string EscapedText(const std::string& received)
{
    std::string out;
    // A starting size only: an escaped byte takes four characters.
    out.reserve(received.size());
    std::size_t at = 0;
    while (at < received.size())
    {
        const unsigned char byte = static_cast<unsigned char>(received[at]);
        // Without the doubling, a peer that typed \x1b as four characters would read the same as
        // one that sent the byte 0x1b.
        if (byte == '\\')
        {
            out += "\\\\";
            ++at;
            continue;
        }
        if (byte < 0x80)
        {
            if (byte < 0x20 || byte == 0x7f)
            {
                AppendByte(out, byte);
            }
            else
            {
                out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        unsigned long codePoint = 0;
        const std::size_t length = Utf8::Decode(received, at, codePoint);
        if (length == 0)
        {
            // Only this byte: what follows may start a good sequence.
            AppendByte(out, byte);
            ++at;
            continue;
        }
        // ASCII was handled above, so this catches U+0080 to U+009F: U+0085 arrives as c2 85 and
        // leaves as \xc2\x85.
        if (codePoint <= 0x9f)
        {
            // A C1 control: terminals act on it as on ESC [ and the like.
            for (std::size_t index = 0; index < length; ++index)
            {
                AppendByte(out, static_cast<unsigned char>(received[at + index]));
            }
        }
        else
        {
            out.append(received, at, length);
        }
        at += length;
    }
    return out;
}
