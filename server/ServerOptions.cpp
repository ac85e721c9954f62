/*
 * Reads the server's command line into ServerSettings and holds the help text. Parse gives
 * CommandLine::Read the option names and a callback that stores one option; the callback deals
 * with --quiet and --title itself and leaves the rest to ParseValue, which picks the reader for
 * whole numbers, decimals, times, the arena or the metrics address. Checks that involve two
 * options wait until the reading is over. Settings are filled in along the way, so after an Error
 * they may hold part of the command line and are not to be run on.
 */
#include "ServerOptions.h"

#include "Net/PlayerName.h"
#include "Platform/PlatformSocket.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Silences are measured on a 32-bit millisecond clock whose differences are
// good for about 24 days; the limit keeps well inside that.
constexpr double kLongestSeconds = 1000000.0;
// Also the upper limit for --max-spectators, --ip-burst and --ip-share.
constexpr unsigned long long kMostClients = 1000000;
constexpr double kHighestRate = 1000000.0;
// Below a kilobyte a log would be set aside at nearly every line.
constexpr unsigned long long kSmallestLogLimit = 1024;
// 2^40 is the 1099511627776 that the usage text prints. The ULL matters: shifting a 32-bit int by
// 40 places is undefined.
constexpr unsigned long long kLargestLogLimit = 1ULL << 40;
constexpr unsigned long long kMostLogsKept = 1000;
// Nearer than a player's own view is not worth relaying by; beyond the
// largest arena's side every player is near.
constexpr unsigned long long kSmallestNearby = 100;
constexpr unsigned long long kLargestNearby = 100000;
// A recording's file holds at least its opening keyframe, and a
// full server's second.
constexpr unsigned long long kSmallestRecordLimit = 65536;
constexpr unsigned long long kLargestRecordLimit = 1ULL << 40;
constexpr unsigned long long kMostRecordingsKept = 100000;

// The options that take a value; --quiet, which takes none, is listed in Parse. A name added here
// needs its own branch in ParseValue or in Parse's callback, because ParseValue treats a name it
// does not recognise as --log-keep. It also needs its lines in Usage.
const std::vector<std::string> kValueOptions = {
    "--bind",         "--port",        "--max-clients",   "--timeout",   "--forget-after",
    "--ip-burst",     "--ip-rate",     "--ip-share",      "--log-limit", "--log-keep",
    "--arena",        "--metrics",     "--nearby",        "--title",     "--record",
    "--record-limit", "--record-keep", "--max-spectators"};

// Reads a whole number from lowest to highest, both included, and writes value only on success.
// The digits-only check comes first because strtoull by itself would accept leading spaces and
// signs, and would turn "-1" into a huge positive number.
bool ParseWhole(const std::string& text, unsigned long long lowest, unsigned long long highest,
                unsigned long long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number. Text too large for 64 bits is caught by errno, not by the
    // range check alone.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < lowest || parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

// A positive number with decimals allowed, at most highest.
bool ParsePositive(const std::string& text, double highest, double& value)
{
    // Keeps out forms that strtod would accept: signs, exponents, hexadecimal, "inf" and "nan".
    // "1.2.3" passes this check, but strtod stops at the second point, and the test of *end below
    // refuses it; a lone "." converts nothing and fails the same way.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(parsed > 0.0) || parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

// Seconds to milliseconds rounded up, so that no positive time becomes 0.
bool ParseSeconds(const std::string& text, std::uint32_t& milliseconds)
{
    double seconds = 0.0;
    if (!ParsePositive(text, kLongestSeconds, seconds))
    {
        return false;
    }
    // 0.0001 seconds is 0.1 ms and becomes 1. The longest time, 1000000 seconds, gives 1000000000
    // ms, which fits in 32 bits.
    milliseconds = static_cast<std::uint32_t>(std::ceil(seconds * 1000.0));
    return true;
}

// WIDTHxHEIGHT, two whole numbers in the arena's bounds.
bool ParseArena(const std::string& text, ArenaSize& arena)
{
    // Splits at the first x: "2000x1500" gives 2000 and 1500. In "200x300x400" the second part is
    // "300x400", which ParseWhole refuses for its x. Both sides are read into locals first, so a
    // bad height leaves the arena as it was.
    const std::size_t cross = text.find('x');
    unsigned long long width = 0;
    unsigned long long height = 0;
    if (cross == std::string::npos ||
        !ParseWhole(text.substr(0, cross), ArenaSize::kSmallest, ArenaSize::kLargest, width) ||
        !ParseWhole(text.substr(cross + 1), ArenaSize::kSmallest, ArenaSize::kLargest, height))
    {
        return false;
    }
    arena.width = static_cast<std::uint32_t>(width);
    arena.height = static_cast<std::uint32_t>(height);
    return true;
}

// [HOST:]PORT, or HOST:+N for the game port plus N; HOST an IPv4 address.
bool ParseMetrics(const std::string& value, ServerSettings& settings)
{
    const std::size_t colon = value.rfind(':');
    std::string host = "127.0.0.1";
    std::string port = value;
    if (colon != std::string::npos)
    {
        host = value.substr(0, colon);
        port = value.substr(colon + 1);
        std::uint32_t address = 0;
        if (Platform::AddressTextToIPv4(host.c_str(), &address) != 1)
        {
            return false;
        }
    }
    // A leading + marks an offset from the game port, and is cut off because ParseWhole takes
    // digits only. An offset may be 0, since the metrics use TCP and the game UDP, so the same
    // number does not clash; a plain port starts at 1.
    const bool fromGamePort = !port.empty() && port[0] == '+';
    unsigned long long whole = 0;
    if (!ParseWhole(fromGamePort ? port.substr(1) : port, fromGamePort ? 0 : 1, 65535, whole))
    {
        return false;
    }
    // Reached once host and port have both passed, so a refused value does not switch the metrics
    // on. metricsPort holds the offset when metricsPortFromGamePort is set, and the port itself
    // otherwise; ServerSettings::MetricsPort() gives the port to listen on.
    settings.metrics = true;
    settings.metricsAddress = host;
    settings.metricsPort = static_cast<int>(whole);
    settings.metricsPortFromGamePort = fromGamePort;
    return true;
}

// Stores the value of one option and returns false when it is not acceptable. In the whole-number
// branches the field is assigned even then: ParseWhole leaves whole at 0 on failure, so the field
// becomes 0, below the lowest value most of these options accept. The caller must therefore go by
// the result and not by the field.
bool ParseValue(const std::string& name, const std::string& value, ServerSettings& settings)
{
    if (name == "--metrics")
    {
        return ParseMetrics(value, settings);
    }
    unsigned long long whole = 0;
    if (name == "--bind")
    {
        std::uint32_t address = 0;
        if (Platform::AddressTextToIPv4(value.c_str(), &address) != 1)
        {
            return false;
        }
        settings.bindAddress = value;
        return true;
    }
    if (name == "--port")
    {
        const bool valid = ParseWhole(value, 1, 65535, whole);
        settings.port = static_cast<int>(whole);
        return valid;
    }
    if (name == "--max-clients")
    {
        const bool valid = ParseWhole(value, 1, kMostClients, whole);
        settings.maxClients = static_cast<std::size_t>(whole);
        return valid;
    }
    if (name == "--max-spectators")
    {
        // 0 is allowed here, unlike for --max-clients: a server may take no spectators, but must
        // have room for a player.
        const bool valid = ParseWhole(value, 0, kMostClients, whole);
        settings.maxSpectators = static_cast<std::size_t>(whole);
        return valid;
    }
    if (name == "--timeout")
    {
        return ParseSeconds(value, settings.timeoutMilliseconds);
    }
    if (name == "--forget-after")
    {
        return ParseSeconds(value, settings.forgetAfterMilliseconds);
    }
    if (name == "--ip-burst")
    {
        const bool valid = ParseWhole(value, 1, kMostClients, whole);
        settings.newIdsBurstPerIP = static_cast<std::uint32_t>(whole);
        return valid;
    }
    if (name == "--ip-rate")
    {
        return ParsePositive(value, kHighestRate, settings.newIdsPerSecondPerIP);
    }
    if (name == "--ip-share")
    {
        const bool valid = ParseWhole(value, 1, kMostClients, whole);
        settings.maxClientsPerIP = static_cast<std::size_t>(whole);
        return valid;
    }
    if (name == "--arena")
    {
        return ParseArena(value, settings.arena);
    }
    if (name == "--nearby")
    {
        const bool valid = ParseWhole(value, kSmallestNearby, kLargestNearby, whole);
        settings.nearbyRadius = static_cast<std::uint32_t>(whole);
        return valid;
    }
    if (name == "--record")
    {
        // Only an empty name is refused; whether the folder exists or can be written to is not
        // looked at here.
        settings.record.folder = value;
        return !value.empty();
    }
    if (name == "--record-limit")
    {
        const bool valid = ParseWhole(value, kSmallestRecordLimit, kLargestRecordLimit, whole);
        settings.record.limitBytes = static_cast<std::uint64_t>(whole);
        return valid;
    }
    if (name == "--record-keep")
    {
        // At least 1, because the recording being written counts among those kept.
        const bool valid = ParseWhole(value, 1, kMostRecordingsKept, whole);
        settings.record.keep = static_cast<std::uint32_t>(whole);
        return valid;
    }
    if (name == "--log-limit")
    {
        const bool valid = ParseWhole(value, kSmallestLogLimit, kLargestLogLimit, whole);
        settings.logRotation.limitBytes = static_cast<std::uint64_t>(whole);
        return valid;
    }
    // What remains is --log-keep. It may be 0, since it counts the files set aside and not the log
    // in use.
    const bool valid = ParseWhole(value, 0, kMostLogsKept, whole);
    settings.logRotation.keep = static_cast<std::uint32_t>(whole);
    return valid;
}
} // namespace

// Options that are not given leave their fields as the caller passed them in, so the defaults are
// those of ServerSettings. message is written on Error alone; Help and Run leave it untouched.
ServerOptions::Outcome ServerOptions::Parse(int count, const char* const* arguments,
                                            ServerSettings& settings, std::string& message)
{
    // Stores one option, or returns false with the reason in problem. That reason is a fragment:
    // the program's name and the hint at --help are added at the end of Parse.
    const auto take =
        [&settings](const std::string& name, const std::string& value, std::string& problem)
    {
        if (name == "--quiet")
        {
            settings.quiet = true;
            return true;
        }
        if (name == "--title")
        {
            std::string why;
            // The title must pass the same check as a player's name. The reason that comes back is
            // appended to the words below, so it has to read as the rest of that sentence.
            if (!PlayerName::IsAcceptable(value, why))
            {
                problem = "the title given to --title " + why;
                return false;
            }
            settings.title = value;
            return true;
        }
        if (!ParseValue(name, value, settings))
        {
            problem = "bad value '" + value + "' for " + name;
            return false;
        }
        return true;
    };
    std::string problem;
    Outcome outcome =
        CommandLine::Read(count, arguments, {"--quiet"}, kValueOptions, take, problem);
    // Known only once every option is read: --port may come after it.
    if (outcome == Outcome::Run && settings.metrics && settings.MetricsPort() > 65535)
    {
        problem = "--metrics port " + std::to_string(settings.MetricsPort()) +
                  " (the game port plus " + std::to_string(settings.metricsPort) +
                  ") is beyond 65535";
        // Setting the outcome instead of returning skips the --nearby check and lets the last
        // block put the message together.
        outcome = Outcome::Error;
    }
    // Nearness is reckoned on the arena's grid: without one there is none.
    if (outcome == Outcome::Run && settings.nearbyRadius != 0 && !settings.arena.IsSet())
    {
        // A radius of 0 means that --nearby was not given, as the smallest accepted value is 100.
        // This message is complete in itself, hence the return before the block below.
        message = CommandLine::ProgramName(count, arguments, kProgram) +
                  ": --nearby needs --arena (see --help)";
        return Outcome::Error;
    }
    if (outcome == Outcome::Error)
    {
        message =
            CommandLine::ProgramName(count, arguments, kProgram) + ": " + problem + " (see --help)";
    }
    return outcome;
}

// The ranges and defaults in this text are written by hand. They repeat the constants above and
// the defaults of ServerSettings, so a change to either must be made here too.
std::string ServerOptions::Usage(const std::string& program)
{
    // "Usage: " + program comes first and makes a std::string, to which the rest is appended; the
    // lines after it are adjacent literals that the compiler joins into one, so a + between two of
    // them would not compile.
    return "Usage: " + program +
           " [options]\n"
           "Relays the players of Zentrofa to each other over UDP.\n"
           "\n"
           "Options (--name value or --name=value):\n"
           "  --bind ADDR            local IPv4 address to bind (default 127.0.0.1, this\n"
           "                         machine only; 0.0.0.0 for players on other machines)\n"
           "  --port N               UDP port to bind, 1 to 65535 (default 15000)\n"
           "  --max-clients N        players known at once, 1 to 1000000 (default 256)\n"
           "  --max-spectators N     spectators known at once, apart from the players,\n"
           "                         0 to 1000000 (default 16)\n"
           "  --timeout SECONDS      silence after which a player leaves the others' view\n"
           "                         (default 30)\n"
           "  --forget-after SECONDS silence after which a player out of view is forgotten\n"
           "                         (default 600)\n"
           "  --ip-burst N           new players one IP address may bring at once,\n"
           "                         1 to 1000000 (default 64)\n"
           "  --ip-rate N            new players one IP address may bring per second after\n"
           "                         its burst, decimals allowed, up to 1000000 (default 1)\n"
           "  --ip-share N           players one IP address may have at once, 1 to 1000000\n"
           "                         (default half of --max-clients, rounded up)\n"
           "  --quiet                the console shows events only: joins, leaves, refusals\n"
           "                         and errors, no line per packet; the log keeps everything;\n"
           "                         a relayed report is stamped once for all its copies\n"
           "                         (one message number and checksum)\n"
           "  --log-limit BYTES      size at which a log file is set aside (.1, .2, ...),\n"
           "                         1024 to 1099511627776 (default 67108864, 64 MiB)\n"
           "  --log-keep N           log files set aside that are kept, 0 to 1000 (default 3)\n"
           "  --arena WIDTHxHEIGHT   an arena walled in from (0, 0) to (WIDTH, HEIGHT), each\n"
           "                         200 to 100000 world units (2000x1500, say), announced\n"
           "                         to every player (default none: an open plane)\n"
           "  --metrics [HOST:]PORT  serve Prometheus metrics at http://HOST:PORT/metrics\n"
           "                         (HOST default 127.0.0.1; 0.0.0.0 for every interface);\n"
           "                         HOST:+N serves them on the game port plus N (default:\n"
           "                         no metrics; not built into the Windows program)\n"
           "  --nearby R             relay by nearness: a report goes at once to the players\n"
           "                         within R world units of its sender (R + 900 when it\n"
           "                         carries shots), to the others once a second; 100 to\n"
           "                         100000, needs --arena (default: every report to all)\n"
           "  --title TEXT           the match's name, shown to players who look for games\n"
           "                         (ArenaClient --list, the connection menu), 1 to 32\n"
           "                         characters, no control characters (default Zentrofa)\n"
           "  --record DIR           write every match to DIR/zentrofa-YYYYMMDD-HHMMSS-PORT\n"
           "                         .zdemo (UTC; -2, -3 when the name is taken), a new file\n"
           "                         at start and at --record-limit; ArenaClient --replay\n"
           "                         plays it (default: no recording, no file written)\n"
           "  --record-limit BYTES   size at which a recording goes on in a new file,\n"
           "                         65536 to 1099511627776 (default 268435456, 256 MiB)\n"
           "  --record-keep N        this port's recordings kept in DIR, the one being\n"
           "                         written included; the oldest go, 1 to 100000 (default 10)\n"
           "  --help                 print this text and exit\n"
           "Times may have decimals (0.5) and are at most 1000000 seconds. A greeting turned\n"
           "away by the --ip-* limits is told the table is full.\n"
           "Ctrl+C or SIGTERM stops the server: it writes out its console and log lines,\n"
           "closes its socket and exits with code 0.\n";
}
