/*
 * Turns HOST[:PORT] text into a dotted IPv4 address and a port, and network-order addresses into
 * text. Parse checks the port first, then takes the host as a dotted address, and only failing
 * that as a name to look up. Results are written on success alone, so the caller's values survive
 * a failure.
 */
#include "Net/ServerAddress.h"

#include "Platform/PlatformSocket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Digits only, at most `longest` of them, no sign and no leading zero: the
// socket layer reads a part such as 010 differently from system to system.
bool ParseDecimal(const std::string& text, std::size_t longest, unsigned long highest,
                  unsigned long& value)
{
    // The length limit comes before std::stoul, which throws on empty or overflowing text; callers
    // allow five digits at most.
    if (text.empty() || text.size() > longest ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        (text.size() > 1 && text[0] == '0'))
    {
        return false;
    }
    const unsigned long parsed = std::stoul(text);
    if (parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

bool IsDottedQuad(const std::string& text)
{
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part)
    {
        const std::size_t dot = text.find('.', start);
        // The first three parts need a dot after them and the last must have none: "1.2.3" fails
        // at the third part, "1.2.3.4.5" at the fourth.
        if ((part < 3) == (dot == std::string::npos))
        {
            return false;
        }
        const std::size_t end = part < 3 ? dot : text.size();
        unsigned long value = 0;
        if (!ParseDecimal(text.substr(start, end - start), 3, 255, value))
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Letters, digits, hyphens and dots, with at least one letter or hyphen: the
// resolver would read "10.1" or "3232235777" as an address of its own making.
bool IsHostName(const std::string& text)
{
    if (text.empty() || text.size() > 253 ||
        text.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") !=
            std::string::npos)
    {
        return false;
    }
    return text.find_first_not_of("0123456789.") != std::string::npos;
}

} // namespace

std::string ServerAddress::DottedText(std::uint32_t networkOrder)
{
    unsigned char bytes[4] = {};
    // Network order puts the first part at the lowest address, so copying the bytes works on any
    // host without swapping.
    std::memcpy(bytes, &networkOrder, sizeof(bytes));
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

ServerAddress::Outcome ServerAddress::Parse(const std::string& text, std::string& address,
                                            int& port)
{
    std::string host = text;
    int parsedPort = kDefaultPort;
    // The split is at the first colon, so "host:1:2" leaves "1:2" as the port, which ParsePort
    // refuses, as it does the empty port of "host:".
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos)
    {
        host = text.substr(0, colon);
        if (!ParsePort(text.substr(colon + 1), parsedPort))
        {
            return Outcome::Malformed;
        }
    }
    if (IsDottedQuad(host))
    {
        address = host;
        port = parsedPort;
        return Outcome::Found;
    }
    if (!IsHostName(host))
    {
        return Outcome::Malformed;
    }
    std::uint32_t resolved = 0;
    if (!Platform::ResolveHostIPv4(host.c_str(), &resolved))
    {
        return Outcome::NotResolved;
    }
    address = DottedText(resolved);
    port = parsedPort;
    return Outcome::Found;
}

bool ServerAddress::ParsePort(const std::string& text, int& port)
{
    unsigned long value = 0;
    // A lone "0" passes ParseDecimal, hence the separate test for zero.
    if (!ParseDecimal(text, 5, 65535, value) || value == 0)
    {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}
