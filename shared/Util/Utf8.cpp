/*
 * Decode takes the sequence length from the lead byte, folds in six bits per continuation byte and
 * checks the finished value last; IsControl sorts code points such as Decode yields.
 */
#include "Util/Utf8.h"

// Needs at < text.size(). A return of 0 can leave codePoint half built, so use it only after a
// nonzero return.
std::size_t Utf8::Decode(const std::string& text, std::size_t at, unsigned long& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned long lowest = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    // 0xc0 and 0xc1 are left out: they could only begin overlong forms of ASCII.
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
        if ((byte & 0xc0) != 0x80)
        {
            return 0;
        }
        // The bytes E2 82 AC build 0x2, then 0x82, then 0x20ac, and 3 is returned.
        codePoint = (codePoint << 6) | (byte & 0x3f);
    }
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
    {
        return 0;
    }
    return length;
}

bool Utf8::IsControl(unsigned long codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f);
}
