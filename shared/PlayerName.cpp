/*
 * Checks player names and converts them to and from the text carried in a greeting. IsAcceptable
 * refuses a bad name with a reason, while FromGreeting repairs what it is given. Both walk the
 * text through Decode one code point at a time, so lengths are counted in code points, not bytes.
 */
#include "PlayerName.h"

namespace
{
const char* const kReplacement = "\xef\xbf\xbd"; // U+FFFD

// Length of the well-formed UTF-8 sequence at text[at] and its code point;
// 0 when the bytes there are not one (overlong forms and surrogates too).
std::size_t Decode(const std::string& text, std::size_t at, unsigned long& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    unsigned long lowest = 0;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    // The bytes c0 and c1 are left out because they could only start overlong forms of values
    // below 0x80.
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
    // Callers keep at below the size, so the subtraction cannot wrap; a sequence cut off by the
    // end of the text is refused here.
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
        // Each continuation byte adds six bits: c3 a9 starts as 3, then 3 << 6 | 0x29 gives 0xe9.
        codePoint = (codePoint << 6) | (byte & 0x3f);
    }
    // The lead byte alone does not settle the range: e0 80 80 decodes to 0, below 0x800, and f4 90
    // 80 80 to 0x110000, past the last code point.
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
    {
        return 0;
    }
    return length;
}

// C0, DEL and C1: a terminal or a text field may act on any of them.
bool IsControl(unsigned long codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f);
}
} // namespace

bool PlayerName::IsAcceptable(const std::string& name, std::string& problem)
{
    if (name.empty())
    {
        problem = "is empty";
        return false;
    }
    std::size_t codePoints = 0;
    for (std::size_t at = 0; at < name.size(); ++codePoints)
    {
        unsigned long codePoint = 0;
        const std::size_t length = Decode(name, at, codePoint);
        if (length == 0)
        {
            problem = "is not UTF-8";
            return false;
        }
        if (IsControl(codePoint))
        {
            problem = "holds a control character";
            return false;
        }
        at += length;
    }
    if (codePoints > kLongest)
    {
        problem = "is longer than 32 characters";
        return false;
    }
    return true;
}

std::string PlayerName::FromGreeting(const std::string& text)
{
    if (text == kNoName)
    {
        return "";
    }
    std::string name;
    std::size_t codePoints = 0;
    for (std::size_t at = 0; at < text.size() && codePoints < kLongest;)
    {
        unsigned long codePoint = 0;
        const std::size_t length = Decode(text, at, codePoint);
        if (length == 0)
        {
            // Only this byte: what follows may start a good sequence.
            name += kReplacement;
            ++codePoints;
            ++at;
            continue;
        }
        // Control characters are dropped and do not count towards the limit, while a replaced byte
        // counts as one: 'A', 07, ff becomes 'A' and U+FFFD, two code points. Text of nothing but
        // controls gives an empty name.
        if (!IsControl(codePoint))
        {
            name.append(text, at, length);
            ++codePoints;
        }
        at += length;
    }
    return name;
}

std::string PlayerName::ToGreeting(const std::string& name)
{
    // An empty name travels as kNoName, which FromGreeting turns back into an empty one.
    return name.empty() ? std::string(kNoName) : name;
}
