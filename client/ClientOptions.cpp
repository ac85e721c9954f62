/*
 * Turns the command line into ProgramSettings and holds the usage text. Parse gives
 * CommandLine::Read two lists of option names and the callback take, which checks one option and
 * either stores it in settings or fills problem and returns false. On an error, Parse wraps
 * problem into the one-line message for the user. Settings change as options are taken, so what
 * was stored before a later option fails stays stored.
 */
#include "ClientOptions.h"

#include "Net/PlayerName.h"
#include "Net/ServerAddress.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Seconds with decimals, 0.2 to 10, as milliseconds.
bool ParseListWait(const std::string& text, std::uint32_t& milliseconds)
{
    // Letting through only digits and dots keeps out forms that strtod itself would accept: signs,
    // leading spaces, exponents, "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
    {
        return false;
    }
    // strtod sets errno on a range error but never clears it, so a value left by an earlier call
    // would look like a failure here.
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // For "1.2.3" strtod stops at the second dot, and for "." it converts nothing; either way end
    // is short of the terminator and the text is refused. Both limits, 0.2 and 10, are accepted.
    if (errno != 0 || *end != '\0' || !(seconds >= 0.2) || seconds > 10.0)
    {
        return false;
    }
    // Rounds to the nearest millisecond: 2.5 gives 2500 and 1.0006 gives 1001. The range check
    // bounds the result to 200 to 10000, so the cast loses nothing. A refused text leaves
    // milliseconds as it was.
    milliseconds = static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
    return true;
}
} // namespace

ClientOptions::Outcome ClientOptions::Parse(int count, const char* const* arguments,
                                            ProgramSettings& settings, std::string& message,
                                            std::set<std::string>* given)
{
    // Handles one option, its name still carrying the dashes. The branches for options without a
    // value ignore value; the others must fill problem before returning false, since Parse builds
    // its message from it.
    const auto take =
        [&settings, given](const std::string& name, const std::string& value, std::string& problem)
    {
        if (given != nullptr)
        {
            // Recorded before the value is checked, so an option refused for a bad value is in the
            // set too.
            given->insert(name);
        }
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
        if (name == "--spectate")
        {
            settings.spectate = true;
            return true;
        }
        if (name == "--list")
        {
            settings.listGames = true;
            return true;
        }
        if (name == "--no-settings")
        {
            settings.noSettings = true;
            return true;
        }
        if (name == "--list-wait")
        {
            if (!ParseListWait(value, settings.listWaitMilliseconds))
            {
                problem = "bad value '" + value + "' for --list-wait (0.2 to 10 seconds)";
                return false;
            }
            return true;
        }
        if (name == "--keys")
        {
            if (value != "letters" && value != "positions")
            {
                problem = "bad value '" + value + "' for --keys (letters or positions)";
                return false;
            }
            // Assigned for both words, so "letters" also switches off a "positions" stored
            // earlier.
            settings.keysByPosition = value == "positions";
            return true;
        }
        if (name == "--replay")
        {
            // An option can be given with nothing after the equals sign, as in --replay=, so an
            // empty value is caught here.
            if (value.empty())
            {
                problem = "option --replay needs a FILE";
                return false;
            }
            settings.replayFile = value;
            return true;
        }
        if (name == "--name")
        {
            std::string why;
            if (!PlayerName::IsAcceptable(value, why))
            {
                // why has to continue this sentence, so IsAcceptable's reasons must read as its
                // ending.
                problem = "the name given to --name " + why;
                return false;
            }
            settings.playerName = value;
            return true;
        }
        // What no branch above has taken is treated as --server. A new option therefore needs its
        // own branch before this point, or its value would be parsed as an address.
        switch (ServerAddress::Parse(value, settings.serverAddress, settings.serverPort))
        {
        case ServerAddress::Outcome::Found:
            // Keeps the host as typed, without the port: "localhost:15001" gives "localhost". With
            // no colon, rfind returns npos and substr keeps the whole value.
            settings.serverHost = value.substr(0, value.rfind(':'));
            // Marks that a server was given, even when it equals the default address.
            settings.serverNamed = true;
            return true;
        case ServerAddress::Outcome::Malformed:
            problem = "bad value '" + value + "' for " + name;
            return false;
        case ServerAddress::Outcome::NotResolved:
            problem = "no IPv4 address found for the host in '" + value + "'";
            return false;
        }
        // Each case above returns, so only an outcome without a case gets here.
        return false;
    };
    std::string problem;
    // The first list holds the options that stand alone, the second those followed by a value. An
    // option added to either also needs its branch in take.
    const Outcome outcome = CommandLine::Read(
        count, arguments,
        {"--menu", "--quiet", "--shot-lines", "--list", "--no-settings", "--spectate"},
        {"--server", "--name", "--list-wait", "--keys", "--replay"}, take, problem);
    // Only an error writes message; otherwise the caller's string is untouched. A refused wait
    // reads "ArenaClient: bad value '11' for --list-wait (0.2 to 10 seconds) (see --help)" when
    // the program goes by that name.
    if (outcome == Outcome::Error)
    {
        message =
            CommandLine::ProgramName(count, arguments, kProgram) + ": " + problem + " (see --help)";
    }
    return outcome;
}

// Only the program's name is filled in. The limits and defaults are plain text that repeats rules
// kept elsewhere, such as the 0.2 to 10 seconds of ParseListWait and the two words of --keys, so a
// change to either side must be made in both.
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
           "  --spectate             watch the match without an avatar: [ and ] follow the\n"
           "                         previous or next player, F a free camera that the\n"
           "                         movement keys move; exits with code 1 if the Server\n"
           "                         takes no spectators (the menu's Watch, F6, does the same)\n"
           "  --quiet                a console without a line per datagram (sent, received,\n"
           "                         each position received, each own report coming back)\n"
           "                         and the player's moves sent through the greeting's\n"
           "                         socket; events and errors stay, the log keeps all\n"
           "  --shot-lines           a console and log line for each shot of another player\n"
           "                         that reaches this client, naming the shot and its\n"
           "                         player: \"Match(RemoteShot): Shot ID of player ID.\"\n"
           "  --keys letters|positions\n"
           "                         which keys walk and fire: letters, the keys named\n"
           "                         Z Q S D and T (default); positions, the keys at the\n"
           "                         places of W A S D and T on a US keyboard, whatever\n"
           "                         the layout (Z Q S D T on a French one)\n"
           "  --list                 look for games: ask the Servers on this machine's\n"
           "                         networks (UDP ports 15000 to 15009), or the one named\n"
           "                         by --server, print a line for each that answers,\n"
           "                         fastest first, TITLE, HOST:PORT, PLAYERS/MAX and the\n"
           "                         ping, tab-separated, and exit (1 when none answered)\n"
           "  --list-wait SECONDS    how long --list waits for answers, 0.2 to 10\n"
           "                         (default 1)\n"
           "  --replay FILE          play a recording of a match (a Server's --record\n"
           "                         file) in the window, sending nothing: Space pauses,\n"
           "                         + and - change the speed (0.25x to 8x), Left and\n"
           "                         Right go 5 s back and forward, Home to the start,\n"
           "                         [ and ] follow the previous or next player, F frees\n"
           "                         the camera (the movement keys move it), Tab the\n"
           "                         scores; exits 1 when the file does not open\n"
           "  --no-settings          neither read nor write the settings file (name,\n"
           "                         server, port and keys, saved by the connection menu)\n"
           "  --help                 print this text and exit\n"
           "The settings file: $XDG_CONFIG_HOME/zentrofa/client.conf (else\n"
           "~/.config/zentrofa/client.conf; on Windows %APPDATA%\\VornWorks\\Zentrofa\\\n"
           "client.conf). Its values stand in for options not given.\n";
}
