#include "ClientOptions.h"

#include "Net/PlayerName.h"
#include "Net/ServerAddress.h"

ClientOptions::Outcome ClientOptions::Parse(int count, const char* const* arguments,
                                            ProgramSettings& settings, std::string& message)
{
    const auto take =
        [&settings](const std::string& name, const std::string& value, std::string& problem)
    {
        if (name == "--menu")
        {
            settings.showMenu = true;
            return true;
        }
        if (name == "--quiet")
        {
            settings.quiet = true;
            return true;
        }
        if (name == "--shot-lines")
        {
            settings.shotLines = true;
            return true;
        }
        if (name == "--name")
        {
            std::string why;
            if (!PlayerName::IsAcceptable(value, why))
            {
                problem = "the name given to --name " + why;
                return false;
            }
            settings.playerName = value;
            return true;
        }
        switch (ServerAddress::Parse(value, settings.serverAddress, settings.serverPort))
        {
        case ServerAddress::Outcome::Found:
            return true;
        case ServerAddress::Outcome::Malformed:
            problem = "bad value '" + value + "' for " + name;
            return false;
        case ServerAddress::Outcome::NotResolved:
            problem = "no IPv4 address found for the host in '" + value + "'";
            return false;
        }
        return false;
    };
    std::string problem;
    const Outcome outcome =
        CommandLine::Read(count, arguments, {"--menu", "--quiet", "--shot-lines"},
                          {"--server", "--name"}, take, problem);
    if (outcome == Outcome::Error)
    {
        message =
            CommandLine::ProgramName(count, arguments, kProgram) + ": " + problem + " (see --help)";
    }
    return outcome;
}

std::string ClientOptions::Usage(const std::string& program)
{
    return "Usage: " + program +
           " [options]\n"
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
           "  --quiet                a console without a line per datagram (sent, received,\n"
           "                         each position received, each own report coming back)\n"
           "                         and the player's moves sent through the greeting's\n"
           "                         socket; events and errors stay, the log keeps all\n"
           "  --shot-lines           a console and log line for each shot of another player\n"
           "                         that reaches this client, naming the shot and its\n"
           "                         player: \"Match(RemoteShot): Shot ID of player ID.\"\n"
           "  --help                 print this text and exit\n";
}
