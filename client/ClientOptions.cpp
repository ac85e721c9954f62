#include "ClientOptions.h"

#include <cstddef>

namespace
{
// Digits only, at most `longest` of them, no sign and no leading zero: the
// socket layer reads a part such as 010 differently from system to system.
bool ParseDecimal(const std::string& text, std::size_t longest, unsigned long highest,
                  unsigned long& value)
{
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

bool ParseServer(const std::string& text, std::string& address, int& port)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        return false;
    }
    const std::string addressText = text.substr(0, colon);
    unsigned long portValue = 0;
    if (!IsDottedQuad(addressText) || !ParseDecimal(text.substr(colon + 1), 5, 65535, portValue) ||
        portValue == 0)
    {
        return false;
    }
    address = addressText;
    port = static_cast<int>(portValue);
    return true;
}

std::string SeeHelp(const std::string& problem)
{
    return "ArenaClient: " + problem + " (see --help)";
}
} // namespace

ClientOptions::Outcome ClientOptions::Parse(int count, const char* const* arguments,
                                            ProgramSettings& settings, std::string& message)
{
    // Asking for help is answered whatever else the line holds.
    for (int index = 1; index < count; ++index)
    {
        if (std::string(arguments[index]) == "--help")
        {
            return Outcome::Help;
        }
    }
    for (int index = 1; index < count; ++index)
    {
        std::string name = arguments[index];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name != "--server")
        {
            message = SeeHelp("unknown option '" + std::string(arguments[index]) + "'");
            return Outcome::Error;
        }
        if (!hasValue)
        {
            if (index + 1 >= count)
            {
                message = SeeHelp("option " + name + " needs a value");
                return Outcome::Error;
            }
            value = arguments[++index];
        }
        if (!ParseServer(value, settings.serverAddress, settings.serverPort))
        {
            message = SeeHelp("bad value '" + value + "' for " + name);
            return Outcome::Error;
        }
    }
    return Outcome::Run;
}

std::string ClientOptions::Usage()
{
    return "Usage: ArenaClient [options]\n"
           "Plays Zentrofa with the players that the Server relays over UDP.\n"
           "\n"
           "Options (--name value or --name=value):\n"
           "  --server ADDR:PORT     the Server's IPv4 address and UDP port, 1 to 65535\n"
           "                         (default 127.0.0.1:15000)\n"
           "  --help                 print this text and exit\n";
}
