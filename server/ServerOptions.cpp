#include "ServerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Silences are measured on a 32-bit millisecond clock whose differences are
// good for about 24 days; the limit keeps well inside that.
constexpr double kLongestSeconds = 1000000.0;
constexpr unsigned long kMostClients = 1000000;

bool ParseWhole(const std::string& text, unsigned long lowest, unsigned long highest,
                unsigned long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

// Seconds, decimals allowed, to milliseconds rounded up so that no positive
// time becomes 0.
bool ParseSeconds(const std::string& text, std::uint32_t& milliseconds)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(seconds > 0.0) || seconds > kLongestSeconds)
    {
        return false;
    }
    milliseconds = static_cast<std::uint32_t>(std::ceil(seconds * 1000.0));
    return true;
}

std::string SeeHelp(const std::string& problem)
{
    return "Server: " + problem + " (see --help)";
}
} // namespace

ServerOptions::Outcome ServerOptions::Parse(int count, const char* const* arguments,
                                            ServerSettings& settings, std::string& message)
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
        if (name != "--port" && name != "--max-clients" && name != "--timeout" &&
            name != "--forget-after")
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

        bool valid = false;
        unsigned long whole = 0;
        if (name == "--port")
        {
            valid = ParseWhole(value, 1, 65535, whole);
            settings.port = static_cast<int>(whole);
        }
        else if (name == "--max-clients")
        {
            valid = ParseWhole(value, 1, kMostClients, whole);
            settings.maxClients = whole;
        }
        else if (name == "--timeout")
        {
            valid = ParseSeconds(value, settings.timeoutMilliseconds);
        }
        else
        {
            valid = ParseSeconds(value, settings.forgetAfterMilliseconds);
        }
        if (!valid)
        {
            message = SeeHelp("bad value '" + value + "' for " + name);
            return Outcome::Error;
        }
    }
    return Outcome::Run;
}

std::string ServerOptions::Usage()
{
    return "Usage: Server [options]\n"
           "Relays the players of Zentrofa to each other over UDP on 127.0.0.1.\n"
           "\n"
           "Options (--name value or --name=value):\n"
           "  --port N               UDP port to bind, 1 to 65535 (default 15000)\n"
           "  --max-clients N        players known at once, 1 to 1000000 (default 256)\n"
           "  --timeout SECONDS      silence after which a player leaves the others' view\n"
           "                         (default 30)\n"
           "  --forget-after SECONDS silence after which a player out of view is forgotten\n"
           "                         (default 600)\n"
           "  --help                 print this text and exit\n"
           "Times may have decimals (0.5) and are at most 1000000 seconds.\n";
}
