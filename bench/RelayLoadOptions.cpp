/*
 * Turns the command line into a RelayLoadOptions, writing over the defaults it already holds. One
 * lambda receives each option's name and value, picks a parser by the name and words the complaint
 * about a bad value. The parsers build their result in locals and hand it out only when the whole
 * text is valid. What depends on several options, such as the walk's own defaults or the pairing
 * of --floor-relay with --port, is settled after the whole line has been read, so the order of
 * those options makes no difference.
 */
#include "RelayLoadOptions.h"

#include "Util/CommandLine.h"

#include <charconv>
#include <system_error>

namespace
{
// These limits are inclusive. Usage() repeats the ones for seconds and rounds in its text, so a
// change here needs one there too.
constexpr long kMostPlayers = 1000;
constexpr double kLongestSeconds = 3600.0;
constexpr long kMostRounds = 100;

// The whole text must be the number: no sign, no spaces, nothing after it.
bool ParseWhole(const std::string& text, long lowest, long highest, long& value)
{
    long parsed = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    // from_chars itself refuses a plus sign and leading spaces but accepts a minus, hence the
    // separate test. It also stops quietly at the first character that does not fit: "12x" reads
    // as 12 with ptr at the x, which the comparison with end catches. A number too large for long
    // sets ec.
    if (text.empty() || text[0] == '-' || result.ec != std::errc() || result.ptr != end ||
        parsed < lowest || parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

// Accepts decimal seconds above 0 and up to 3600 in fixed notation: "0.5" passes, while "1e3"
// stops at the e and is refused. On failure seconds keeps its value.
bool ParseSeconds(const std::string& text, double& seconds)
{
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result =
        std::from_chars(text.data(), end, parsed, std::chars_format::fixed);
    // Written as !(parsed > 0.0) so that NaN, which from_chars can read, is refused too; parsed <=
    // 0.0 would be false for it and let it through.
    if (text.empty() || text[0] == '-' || result.ec != std::errc() || result.ptr != end ||
        !(parsed > 0.0) || parsed > kLongestSeconds)
    {
        return false;
    }
    seconds = parsed;
    return true;
}

// "1,2,4": player counts, each at least 1, in the order given.
bool ParsePlayerList(const std::string& text, std::vector<int>& players)
{
    std::vector<int> parsed;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        long value = 0;
        // For the last entry comma is npos, and substr cuts the huge length down to the rest of
        // the text. An empty text, a doubled comma or a trailing one gives an empty entry, which
        // ParseWhole refuses: "1,2," fails on its third entry.
        if (!ParseWhole(text.substr(start, comma - start), 1, kMostPlayers, value))
        {
            return false;
        }
        parsed.push_back(static_cast<int>(value));
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    players = parsed;
    return true;
}
// Comma-separated words, each handed to take; false for an empty list or a
// word take refuses.
template <typename Take> bool ParseList(const std::string& text, Take take)
{
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        if (!take(text.substr(start, comma - start)))
        {
            return false;
        }
        if (comma == std::string::npos)
        {
            return true;
        }
        start = comma + 1;
    }
}

bool ParseModes(const std::string& text, std::vector<ServerMode>& modes)
{
    std::vector<ServerMode> parsed;
    const bool valid = ParseList(text,
                                 [&](const std::string& word)
                                 {
                                     ServerMode mode;
                                     // The entry goes in first so that FromName can work on it in
                                     // place. A refused word leaves it in parsed, which is then
                                     // dropped as a whole, so modes keeps its earlier list.
                                     parsed.push_back(mode);
                                     return ServerMode::FromName(word, parsed.back());
                                 });
    if (valid)
    {
        modes = parsed;
    }
    return valid;
}

// "plain,batched", "batched" or "none".
bool ParseFloors(const std::string& text, std::vector<RelayKind>& floors)
{
    // "none" counts only as the whole text; inside a list, as in "plain,none", it is refused like
    // an unknown word.
    if (text == "none")
    {
        floors.clear();
        return true;
    }
    std::vector<RelayKind> parsed;
    const bool valid = ParseList(text,
                                 [&](const std::string& word)
                                 {
                                     if (word != "plain" && word != "batched")
                                     {
                                         return false;
                                     }
                                     parsed.push_back(word == "plain" ? RelayKind::PlainFloor
                                                                      : RelayKind::BatchedFloor);
                                     return true;
                                 });
    if (valid)
    {
        floors = parsed;
    }
    return valid;
}

// WIDTHxHEIGHT, as the Server takes it.
bool ParseArena(const std::string& text, std::uint32_t& width, std::uint32_t& height)
{
    // Splits at the first x: "5000x4000" gives 5000 and 4000, while in "5000x4000x2" the second x
    // falls into the height's text and is refused. Each side must be 200 to 100000, which fits the
    // 32-bit fields.
    const std::size_t cross = text.find('x');
    long parsedWidth = 0;
    long parsedHeight = 0;
    if (cross == std::string::npos ||
        !ParseWhole(text.substr(0, cross), 200, 100000, parsedWidth) ||
        !ParseWhole(text.substr(cross + 1), 200, 100000, parsedHeight))
    {
        return false;
    }
    width = static_cast<std::uint32_t>(parsedWidth);
    height = static_cast<std::uint32_t>(parsedHeight);
    return true;
}
} // namespace

// Values go straight into options as they are read, so after an Error it may already hold some of
// the new ones.
RelayLoadOptions::Outcome RelayLoadOptions::Parse(int count, const char* const* arguments,
                                                  RelayLoadOptions& options, std::string& message)
{
    // These flags record that an option was given, which the values cannot show: a --players list
    // equal to the default one must still keep the walk from putting in its own.
    bool floor = false;
    bool portGiven = false;
    bool playersGiven = false;
    bool warmUpGiven = false;
    const auto take = [&](const std::string& name, const std::string& value, std::string& problem)
    {
        bool valid = false;
        if (name == "--smoke")
        {
            // Enough to see every part work, too short to judge any figure.
            options.players = {1, 2};
            options.warmUpSeconds = 0.5;
            options.measureSeconds = 0.5;
            // Marking both as given lets --smoke --walk keep players 1 and 2 and the half-second
            // warm-up instead of the walk's longer defaults.
            playersGiven = true;
            warmUpGiven = true;
            return true;
        }
        if (name == "--quiet")
        {
            // Replaces the whole list, as --modes does, so the later of the two on the command
            // line wins.
            options.modes = {ServerMode{true, false}};
            return true;
        }
        if (name == "--walk")
        {
            options.walk = true;
            return true;
        }
        if (name == "--players")
        {
            valid = ParsePlayerList(value, options.players);
            playersGiven = true;
        }
        else if (name == "--arena")
        {
            valid = ParseArena(value, options.arenaWidth, options.arenaHeight);
            // Naming an arena or a radius implies the walk, so --walk need not be given as well.
            options.walk = true;
        }
        else if (name == "--nearby")
        {
            long radius = 0;
            valid = ParseWhole(value, 100, 100000, radius);
            options.nearby = static_cast<std::uint32_t>(radius);
            options.walk = true;
        }
        else if (name == "--modes")
        {
            valid = ParseModes(value, options.modes);
        }
        else if (name == "--floors")
        {
            valid = ParseFloors(value, options.floors);
        }
        else if (name == "--rounds")
        {
            long rounds = 0;
            valid = ParseWhole(value, 1, kMostRounds, rounds);
            options.rounds = static_cast<int>(rounds);
        }
        else if (name == "--warm-up")
        {
            valid = ParseSeconds(value, options.warmUpSeconds);
            warmUpGiven = true;
        }
        else if (name == "--measure")
        {
            valid = ParseSeconds(value, options.measureSeconds);
        }
        else if (name == "--server")
        {
            valid = !value.empty();
            options.serverPath = value;
        }
        else if (name == "--floor-relay")
        {
            valid = value == "plain" || value == "batched";
            options.floorKind = value == "plain" ? RelayKind::PlainFloor : RelayKind::BatchedFloor;
            floor = true;
        }
        else
        {
            // This branch serves --port, the one name in the lists passed to Read that has no test
            // above. A new option needs its own branch before this one, or its value would be read
            // as a port number.
            long port = 0;
            valid = ParseWhole(value, 1, 65535, port);
            options.floorPort = static_cast<std::uint16_t>(port);
            portGiven = true;
        }
        if (!valid)
        {
            // For example, --rounds 0 ends up as "RelayLoadBench: bad value '0' for --rounds (see
            // --help)".
            problem = "bad value '" + value + "' for " + name;
        }
        return valid;
    };
    std::string problem;
    const CommandLine::Outcome outcome =
        CommandLine::Read(count, arguments, {"--smoke", "--quiet", "--walk"},
                          {"--players", "--modes", "--floors", "--rounds", "--warm-up", "--measure",
                           "--server", "--floor-relay", "--port", "--arena", "--nearby"},
                          take, problem);
    // A walk is about crowds: its own steps, and time for the first roster.
    if (options.walk && !playersGiven)
    {
        options.players = {64, 128, 192, 256};
    }
    if (options.walk && !warmUpGiven)
    {
        options.warmUpSeconds = 2.0;
    }
    // Help is answered before the pairing test, so a lone --port beside it raises no complaint.
    if (outcome == CommandLine::Outcome::Help)
    {
        return Outcome::Help;
    }
    // The two flags differ when just one of the pair was given. With both the process becomes a
    // bare relay, with neither it runs the benchmark. An Error from Read skips both branches, so
    // its own problem text reaches the message below.
    if (outcome == CommandLine::Outcome::Run && floor != portGiven)
    {
        problem = "--floor-relay and --port go together";
    }
    else if (outcome == CommandLine::Outcome::Run)
    {
        return floor ? Outcome::Floor : Outcome::Run;
    }
    message = "RelayLoadBench: " + problem + " (see --help)";
    return Outcome::Error;
}

// The defaults and limits in this text are written out by hand. A change to the header's initial
// values, to the constants above or to the walk's fallback values in Parse must be repeated here.
std::string RelayLoadOptions::Usage()
{
    return "Usage: RelayLoadBench [options]\n"
           "Starts the Server, then each bare relay, once per player count, and measures\n"
           "relays, loss, latency, CPU time per relay and memory under simulated players\n"
           "that report their position 60 times a second each.\n"
           "\n"
           "Options (--name value or --name=value):\n"
           "  --players LIST    player counts, comma-separated (default 1,2,4,8,16,32,48,64)\n"
           "  --warm-up SECONDS reporting before the measurement of each step (default 1)\n"
           "  --measure SECONDS measured reporting of each step (default 5)\n"
           "  --smoke           a run of a few seconds: --players 1,2 --warm-up 0.5\n"
           "                    --measure 0.5\n"
           "  --server PATH     the Server program to measure (default: the one built\n"
           "                    with this benchmark)\n"
           "  --quiet           start the Server with --quiet (no console line per\n"
           "                    datagram, one stamp per relayed report): --modes quiet\n"
           "  --modes LIST      the Server's modes, comma-separated, each measured at\n"
           "                    every player count: default, quiet, metrics (default\n"
           "                    console, --metrics on loopback, scraped every second),\n"
           "                    quiet-metrics (default: default)\n"
           "  --floors LIST     the bare relays: plain,batched (default), batched, plain\n"
           "                    or none\n"
           "  --rounds N        every player count's steps N times over, alternating,\n"
           "                    with the medians at the end, 1 to 100 (default 1)\n"
           "  --walk            players walk at 200 units a second in an arena and report\n"
           "                    where they are; the Server (--quiet) relays by nearness,\n"
           "                    then every report to everyone, at each K (default\n"
           "                    players 64,128,192,256, warm-up 2)\n"
           "  --arena WxH       the walk's arena (default 5000x5000); implies --walk\n"
           "  --nearby R        the Server's --nearby in the walk (default 600); implies\n"
           "                    --walk\n"
           "  --help            print this text and exit\n"
           "Times may have decimals (0.5) and are at most 3600 seconds.\n";
}
