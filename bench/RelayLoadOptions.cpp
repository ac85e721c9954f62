#include "RelayLoadOptions.h"

#include "Util/CommandLine.h"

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
} // namespace

RelayLoadOptions::Outcome RelayLoadOptions::Parse(int count, const char* const* arguments,
                                                  RelayLoadOptions& options, std::string& message)
{
    bool floor = false;
    bool portGiven = false;
    const auto take = [&](const std::string& name, const std::string& value, std::string& problem)
    {
        bool valid = false;
        if (name == "--smoke")
        {
            // Enough to see every part work, too short to judge any figure.
            options.players = {1, 2};
            options.warmUpSeconds = 0.5;
            options.measureSeconds = 0.5;
            return true;
        }
        if (name == "--quiet")
        {
            options.serverArguments = {"--quiet"};
            return true;
        }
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
            problem = "bad value '" + value + "' for " + name;
        }
        return valid;
    };
    std::string problem;
    const CommandLine::Outcome outcome = CommandLine::Read(
        count, arguments, {"--smoke", "--quiet"},
        {"--players", "--warm-up", "--measure", "--server", "--floor-relay", "--port"}, take,
        problem);
    if (outcome == CommandLine::Outcome::Help)
    {
        return Outcome::Help;
    }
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
           "                    datagram, one stamp per relayed report)\n"
           "  --help            print this text and exit\n"
           "Times may have decimals (0.5) and are at most 3600 seconds.\n";
}
