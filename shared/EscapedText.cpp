#include "EscapedText.h"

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

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at text[at], 0 when the
// bytes there are not one (overlong forms, surrogates and code points past
// U+10FFFF included). The code point goes to codePoint.
std::size_t SequenceLength(const std::string& text, std::size_t at, unsigned long& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned long lowest = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
        codePoint = lead & 0x1f;
        lowest = 0x80;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        codePoint = lead & 0x0f;
        lowest = 0x800;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        codePoint = lead & 0x07;
        lowest = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - at < length)
    {
        return 0;
    }
    for (std::size_t index = 1; index < length; ++index)
    {
        const unsigned char byte = static_cast<unsigned char>(text[at + index]);
        if (!IsContinuation(byte))
        {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte & 0x3f);
    }
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
    {
        return 0;
    }
    return length;
}
} // namespace

std::string EscapedText(const std::string& received)
{
    std::string out;
    out.reserve(received.size());
    std::size_t at = 0;
    while (at < received.size())
    {
        const unsigned char byte = static_cast<unsigned char>(received[at]);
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
        const std::size_t length = SequenceLength(received, at, codePoint);
        if (length == 0)
        {
            // Only this byte: what follows may start a good sequence.
            AppendByte(out, byte);
            ++at;
            continue;
        }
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
