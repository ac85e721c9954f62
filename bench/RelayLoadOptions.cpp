#include "RelayLoadOptions.h"

#include <charconv>
#include <system_error>

namespace
{
constexpr long kMostPlayers = 1000;
constexpr double kLongestSeconds = 3600.0;

// The whole text must be the number: no sign, no spaces, nothing after it.
bool ParseWhole(const std::string& text, long lowest, long highest, long& value)
{
    long parsed = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    if (text.empty() || text[0] == '-' || result.ec != std::errc() || result.ptr != end ||
        parsed < lowest || parsed > highest)
    {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSeconds(const std::string& text, double& seconds)
{
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result =
        std::from_chars(text.data(), end, parsed, std::chars_format::fixed);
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

std::string SeeHelp(const std::string& problem)
{
    return "RelayLoadBench: " + problem + " (see --help)";
}
} // namespace

RelayLoadOptions::Outcome RelayLoadOptions::Parse(int count, const char* const* arguments,
                                                  RelayLoadOptions& options, std::string& message)
{
    for (int index = 1; index < count; ++index)
    {
        if (std::string(arguments[index]) == "--help")
        {
            return Outcome::Help;
        }
    }
    bool floor = false;
    bool portGiven = false;
    for (int index = 1; index < count; ++index)
    {
        std::string name = arguments[index];
        if (name == "--smoke")
        {
            // Enough to see every part work, too short to judge any figure.
            options.players = {1, 2};
            options.warmUpSeconds = 0.5;
            options.measureSeconds = 0.5;
            continue;
        }
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name != "--players" && name != "--warm-up" && name != "--measure" &&
            name != "--server" && name != "--floor-relay" && name != "--port")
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
        if (name == "--players")
        {
            valid = ParsePlayerList(value, options.players);
        }
        else if (name == "--warm-up")
        {
            valid = ParseSeconds(value, options.warmUpSeconds);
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
            long port = 0;
            valid = ParseWhole(value, 1, 65535, port);
            options.floorPort = static_cast<std::uint16_t>(port);
            portGiven = true;
        }
        if (!valid)
        {
            message = SeeHelp("bad value '" + value + "' for " + name);
            return Outcome::Error;
        }
    }
    if (floor != portGiven)
    {
        message = SeeHelp("--floor-relay and --port go together");
        return Outcome::Error;
    }
    return floor ? Outcome::Floor : Outcome::Run;
}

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
           "  --help            print this text and exit\n"
           "Times may have decimals (0.5) and are at most 3600 seconds.\n";
}
