/*
 * Checks names that a player enters and converts between names and greeting text. IsAcceptable and
 * FromGreeting both walk the text one code point at a time through Utf8::Decode, where a length of
 * 0 means a bad sequence. IsAcceptable refuses faulty input with a reason, while FromGreeting
 * repairs it and still returns a name.
 */
#include "Net/PlayerName.h"

#include "Util/Utf8.h"

namespace
{
const char* const kReplacement = "\xef\xbf\xbd"; // U+FFFD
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
        const std::size_t length = Utf8::Decode(name, at, codePoint);
        if (length == 0)
        {
            problem = "is not UTF-8";
            return false;
        }
        if (Utf8::IsControl(codePoint))
        {
            problem = "holds a control character";
            return false;
        }
        at += length;
    }
    // The limit counts code points, not bytes, so 32 two-byte letters, 64 bytes, still pass.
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
        const std::size_t length = Utf8::Decode(text, at, codePoint);
        if (length == 0)
        {
            // Only this byte: what follows may start a good sequence.
            name += kReplacement;
            ++codePoints;
            ++at;
            continue;
        }
        // A dropped control character does not count towards kLongest, unlike a replaced byte.
        if (!Utf8::IsControl(codePoint))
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
    return name.empty() ? std::string(kNoName) : name;
}
