#include "ClientOptions.h"

#include "PlayerName.h"
#include "ServerAddress.h"

#include <cstddef>

namespace
{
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
        if (name == "--menu")
        {
            if (hasValue)
            {
                message = SeeHelp("option --menu takes no value");
                return Outcome::Error;
            }
            settings.showMenu = true;
            continue;
        }
        if (name != "--server" && name != "--name")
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
        if (name == "--name")
        {
            std::string problem;
            if (!PlayerName::IsAcceptable(value, problem))
            {
                message = SeeHelp("the name given to --name " + problem);
                return Outcome::Error;
            }
            settings.playerName = value;
            continue;
        }
        switch (ServerAddress::Parse(value, settings.serverAddress, settings.serverPort))
        {
        case ServerAddress::Outcome::Found:
            break;
        case ServerAddress::Outcome::Malformed:
            message = SeeHelp("bad value '" + value + "' for " + name);
            return Outcome::Error;
        case ServerAddress::Outcome::NotResolved:
            message = SeeHelp("no IPv4 address found for the host in '" + value + "'");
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
           "  --server HOST[:PORT]   the Server: an IPv4 address or a host name, looked up\n"
           "                         once at start, and its UDP port, 1 to 65535\n"
           "                         (default 127.0.0.1:15000; the port defaults to 15000)\n"
           "  --name NAME            the name the other players see above your avatar,\n"
           "                         up to 32 characters, no control characters\n"
           "  --menu                 show the connection menu first: name, address and port,\n"
           "                         filled from the options; Enter plays, Escape quits\n"
           "  --help                 print this text and exit\n";
}
