// The Server's command line: parsed on its own, then given to the real
// program (exit code, the one line printed, the port bound).
#include "ServerOptions.h"
#include "ProgramPaths.h"
#include "Relay/ServerSettings.h"
#include "RunningServer.h"
#include "Util/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// One row of the parser's table: the words given and the whole result expected. In the Help and
// Error rows the four numbers are 0 and are not compared, because the test looks at the settings
// only after Run.
struct ParseCase
{
    // The words without the program's own name; the test puts "Server" in front of them before it
    // calls the parser.
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    int port;
    std::size_t maxClients;
    // Milliseconds, while the option is given in seconds and may have a fraction: --timeout=0.5 is
    // expected here as 500, and --forget-after 2.25 in the next field as 2250.
    std::uint32_t timeoutMilliseconds;
    std::uint32_t forgetAfterMilliseconds;
    // Compared whole, so Run and Help rows also demand that the parser leaves the message empty.
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. A failing case is then shown by its command line instead of by the bytes of the
// struct; the row without arguments prints nothing.
void PrintTo(const ParseCase& parseCase, std::ostream* stream)
{
    for (const char* argument : parseCase.arguments)
    {
        *stream << argument << ' ';
    }
}

// Holds no state. It gives GetParam() its type and ties the test body to its table, as both macros
// refer to it by name.
class ServerOptionsParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Short names that keep the table rows readable. The unnamed namespace is the same one throughout
// the file, so the later tables and tests use them too.
constexpr ServerOptions::Outcome kRun = ServerOptions::Outcome::Run;
constexpr ServerOptions::Outcome kHelp = ServerOptions::Outcome::Help;
constexpr ServerOptions::Outcome kError = ServerOptions::Outcome::Error;
} // namespace

// Runs the parser inside the test process, without starting the program. The tests further down
// for limits, arena, metrics, radius, spectators and recording follow the same steps, each with
// its own settings to compare.
TEST_P(ServerOptionsParseTest, ReadsTheCommandLine)
{
    const ParseCase& parseCase = GetParam();
    // Stands where argv[0] would, and the refusals expected in the table begin with this name.
    // Unlike a real argv the vector has no null pointer after its last word, so the count passed
    // to Parse is the only thing that marks the end.
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), parseCase.arguments.begin(), parseCase.arguments.end());
    // Made anew for each row, so whatever the command line leaves out shows the default: the row
    // without arguments expects 15000, 256, 30000 and 600000.
    ServerSettings settings;
    std::string message;
    // EXPECT and not ASSERT, so that after a wrong outcome the message is still compared and
    // printed, which usually tells why the parser decided as it did.
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              parseCase.outcome);
    EXPECT_EQ(message, parseCase.message);
    if (parseCase.outcome == kRun)
    {
        // The four values are checked together, so a row that changes one option also proves that
        // the others keep their defaults: --port 1 still expects 256 places and 30000 ms.
        EXPECT_EQ(settings.port, parseCase.port);
        EXPECT_EQ(settings.maxClients, parseCase.maxClients);
        EXPECT_EQ(settings.timeoutMilliseconds, parseCase.timeoutMilliseconds);
        EXPECT_EQ(settings.forgetAfterMilliseconds, parseCase.forgetAfterMilliseconds);
    }
}

// Help wins over errors on either side of it, so the parser cannot return at the first bad word:
// "--bogus --port=0 --help" is Help. Ports run from 1 to 65535, and --max-clients starts at 1. A
// time of 0.0001 s is 0.1 ms and becomes 1; the longest, 1000000 s, is 1,000,000,000 ms and still
// fits 32 bits. Times are plain decimals: "nan", "1e3" and "1.2.3" are refused. The count of
// twenty nines is beyond 64 bits and has to be refused, not wrapped round.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsParseTest,
    ::testing::Values(
        ParseCase{{}, kRun, 15000, 256, 30000, 600000, ""},
        ParseCase{{"--port", "1"}, kRun, 1, 256, 30000, 600000, ""},
        ParseCase{{"--port=65535"}, kRun, 65535, 256, 30000, 600000, ""},
        ParseCase{{"--max-clients", "1", "--timeout=0.5", "--forget-after", "2.25"},
                  kRun,
                  15000,
                  1,
                  500,
                  2250,
                  ""},
        // Rounded up: no positive time becomes 0.
        ParseCase{{"--timeout", "0.0001"}, kRun, 15000, 256, 1, 600000, ""},
        ParseCase{{"--timeout", "1000000"}, kRun, 15000, 256, 1000000000, 600000, ""},
        // The last of a repeated option counts.
        ParseCase{{"--port", "2000", "--port", "3000"}, kRun, 3000, 256, 30000, 600000, ""},
        ParseCase{{"--help"}, kHelp, 0, 0, 0, 0, ""},
        ParseCase{{"--port", "5", "--help", "--bogus"}, kHelp, 0, 0, 0, 0, ""},
        ParseCase{{"--bogus", "--port=0", "--help"}, kHelp, 0, 0, 0, 0, ""},
        ParseCase{{"--bogus"}, kError, 0, 0, 0, 0, "Server: unknown option '--bogus' (see --help)"},
        ParseCase{{"15000"}, kError, 0, 0, 0, 0, "Server: unknown option '15000' (see --help)"},
        ParseCase{
            {"--bogus=1"}, kError, 0, 0, 0, 0, "Server: unknown option '--bogus=1' (see --help)"},
        ParseCase{
            {"--port"}, kError, 0, 0, 0, 0, "Server: option --port needs a value (see --help)"},
        ParseCase{
            {"--port", "0"}, kError, 0, 0, 0, 0, "Server: bad value '0' for --port (see --help)"},
        ParseCase{{"--port", "65536"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '65536' for --port (see --help)"},
        ParseCase{
            {"--port=-1"}, kError, 0, 0, 0, 0, "Server: bad value '-1' for --port (see --help)"},
        ParseCase{{"--port", "12a"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '12a' for --port (see --help)"},
        ParseCase{{"--port="}, kError, 0, 0, 0, 0, "Server: bad value '' for --port (see --help)"},
        ParseCase{{"--max-clients", "0"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '0' for --max-clients (see --help)"},
        ParseCase{{"--max-clients", "99999999999999999999"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '99999999999999999999' for --max-clients (see --help)"},
        ParseCase{{"--timeout", "0"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '0' for --timeout (see --help)"},
        ParseCase{{"--timeout", "-3"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '-3' for --timeout (see --help)"},
        ParseCase{{"--timeout", "nan"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value 'nan' for --timeout (see --help)"},
        ParseCase{{"--timeout", "1e3"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '1e3' for --timeout (see --help)"},
        ParseCase{{"--forget-after", "1000000.5"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '1000000.5' for --forget-after (see --help)"},
        ParseCase{{"--forget-after", "1.2.3"},
                  kError,
                  0,
                  0,
                  0,
                  0,
                  "Server: bad value '1.2.3' for --forget-after (see --help)"}));

namespace
{
// The options for abuse and long runs, each read on its own.
struct LimitCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    std::uint32_t burst;
    // Compared exactly, with no tolerance. That works because 1.0 and 0.25 have exact binary
    // forms; a new row is best given a rate of that kind.
    double rate;
    // The share in force, as ClientsPerIP() returns it, and not the option as typed. Without
    // --ip-share it is worked out from the number of places.
    std::size_t clientsPerIP;
    bool quiet;
    // Bytes, in 64 bits, since the largest limit accepted, 1099511627776 (2 to the power 40), does
    // not fit in 32.
    std::uint64_t logLimit;
    std::uint32_t logKeep;
    const char* message;
};

// An overload for this row type; each table with a PrintTo has its own, chosen by the type of the
// row.
void PrintTo(const LimitCase& limitCase, std::ostream* stream)
{
    for (const char* argument : limitCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ServerOptionsLimitsTest : public ::testing::TestWithParam<LimitCase>
{
};

// Typed as 64 bits so that products such as 64 * kMiB are worked out in that width, like the
// settings they are compared with. The table of the recording options uses it as well.
constexpr std::uint64_t kMiB = 1024 * 1024;
} // namespace

// Checks six settings after Run, so a row for one option also guards the defaults of the other
// five.
TEST_P(ServerOptionsLimitsTest, ReadsTheLimitsAndTheLogOptions)
{
    const LimitCase& limitCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), limitCase.arguments.begin(), limitCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              limitCase.outcome);
    EXPECT_EQ(message, limitCase.message);
    if (limitCase.outcome == kRun)
    {
        EXPECT_EQ(settings.newIdsBurstPerIP, limitCase.burst);
        EXPECT_EQ(settings.newIdsPerSecondPerIP, limitCase.rate);
        // Asked for after parsing is finished, when both the share and the number of places are
        // known, so the order of the two options on the command line makes no difference.
        EXPECT_EQ(settings.ClientsPerIP(), limitCase.clientsPerIP);
        EXPECT_EQ(settings.quiet, limitCase.quiet);
        EXPECT_EQ(settings.logRotation.limitBytes, limitCase.logLimit);
        EXPECT_EQ(settings.logRotation.keep, limitCase.logKeep);
    }
}

// The default share is half of 256, so 128; with 7 places it is 3.5, rounded up to 4, and with 1
// place it is 1, so a single place can still be taken. A share that is given stands as it is, even
// 300 in a table of 7. The rows on either side of a bound fix it: 1024 bytes is accepted and 1023
// refused, 1099511627776 accepted and one more refused, 1000 kept logs accepted and 1001 refused.
// Keeping 0 logs is allowed, while a burst or rate of 0 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsLimitsTest,
    ::testing::Values(
        LimitCase{{}, kRun, 64, 1.0, 128, false, 64 * kMiB, 3, ""},
        // The share follows the table unless it is given: half, rounded up.
        LimitCase{{"--max-clients", "7"}, kRun, 64, 1.0, 4, false, 64 * kMiB, 3, ""},
        LimitCase{{"--max-clients", "1"}, kRun, 64, 1.0, 1, false, 64 * kMiB, 3, ""},
        LimitCase{{"--ip-share", "300", "--max-clients", "7"},
                  kRun,
                  64,
                  1.0,
                  300,
                  false,
                  64 * kMiB,
                  3,
                  ""},
        LimitCase{{"--ip-burst=1", "--ip-rate", "0.25", "--quiet"},
                  kRun,
                  1,
                  0.25,
                  128,
                  true,
                  64 * kMiB,
                  3,
                  ""},
        LimitCase{{"--log-limit", "1024", "--log-keep=0"}, kRun, 64, 1.0, 128, false, 1024, 0, ""},
        LimitCase{{"--log-limit", "1099511627776", "--log-keep", "1000"},
                  kRun,
                  64,
                  1.0,
                  128,
                  false,
                  1099511627776ULL,
                  1000,
                  ""},
        LimitCase{{"--quiet=yes"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: option --quiet takes no value (see --help)"},
        LimitCase{{"--ip-burst", "0"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '0' for --ip-burst (see --help)"},
        LimitCase{{"--ip-rate", "0"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '0' for --ip-rate (see --help)"},
        LimitCase{{"--ip-share", "-1"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '-1' for --ip-share (see --help)"},
        LimitCase{{"--log-limit", "1023"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '1023' for --log-limit (see --help)"},
        LimitCase{{"--log-limit", "1099511627777"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '1099511627777' for --log-limit (see --help)"},
        LimitCase{{"--log-keep", "1001"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: bad value '1001' for --log-keep (see --help)"},
        LimitCase{{"--log-keep"},
                  kError,
                  0,
                  0,
                  0,
                  false,
                  0,
                  0,
                  "Server: option --log-keep needs a value (see --help)"}));

namespace
{
// One row for --arena. Width and height are compared only after Run, and both are 0 when no arena
// was asked for.
struct ArenaCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    // Also decides what IsSet() has to say: 0 stands for no arena, which cannot be mistaken for a
    // real width because the smallest one accepted is 200.
    std::uint32_t width;
    std::uint32_t height;
    const char* message;
};

void PrintTo(const ArenaCase& arenaCase, std::ostream* stream)
{
    for (const char* argument : arenaCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ServerOptionsArenaTest : public ::testing::TestWithParam<ArenaCase>
{
};
} // namespace

// Reads both sides from one value, so a mistake in either of them has to refuse the whole option
// with the text as it was typed.
TEST_P(ServerOptionsArenaTest, ReadsTheArena)
{
    const ArenaCase& arenaCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), arenaCase.arguments.begin(), arenaCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              arenaCase.outcome);
    EXPECT_EQ(message, arenaCase.message);
    if (arenaCase.outcome == kRun)
    {
        EXPECT_EQ(settings.arena.width, arenaCase.width);
        EXPECT_EQ(settings.arena.height, arenaCase.height);
        // Ties IsSet() to the width, so the row without arguments expects false and the rows with
        // an arena expect true. Code that asks IsSet() depends on a default of 0.
        EXPECT_EQ(settings.arena.IsSet(), arenaCase.width != 0);
    }
}

// Each side must lie between 200 and 100000, both included, and is checked by itself: 200x100000
// passes, while 199x1500 fails on the width and 2000x100001 on the height. The separator is one
// small x, so "2000X1500", "2000" and "2000x1500x3" are refused. The sides are whole numbers
// without a sign, so "-300x400" and "300.5x400" are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsArenaTest,
    ::testing::Values(
        ArenaCase{{}, kRun, 0, 0, ""}, ArenaCase{{"--arena", "2000x1500"}, kRun, 2000, 1500, ""},
        ArenaCase{{"--arena=200x100000"}, kRun, 200, 100000, ""},
        ArenaCase{{"--arena", "199x1500"},
                  kError,
                  0,
                  0,
                  "Server: bad value '199x1500' for --arena (see --help)"},
        ArenaCase{{"--arena", "2000x100001"},
                  kError,
                  0,
                  0,
                  "Server: bad value '2000x100001' for --arena (see --help)"},
        ArenaCase{{"--arena", "2000X1500"},
                  kError,
                  0,
                  0,
                  "Server: bad value '2000X1500' for --arena (see --help)"},
        ArenaCase{{"--arena", "2000x1500x3"},
                  kError,
                  0,
                  0,
                  "Server: bad value '2000x1500x3' for --arena (see --help)"},
        ArenaCase{
            {"--arena", "2000"}, kError, 0, 0, "Server: bad value '2000' for --arena (see --help)"},
        ArenaCase{{"--arena", "-300x400"},
                  kError,
                  0,
                  0,
                  "Server: bad value '-300x400' for --arena (see --help)"},
        ArenaCase{{"--arena", "300.5x400"},
                  kError,
                  0,
                  0,
                  "Server: bad value '300.5x400' for --arena (see --help)"},
        ArenaCase{{"--arena"}, kError, 0, 0, "Server: option --arena needs a value (see --help)"}));

namespace
{
// Where the metrics are served, and the game port they may follow.
struct MetricsCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    // False when no --metrics was given; the address and port of such a row are then left out of
    // the comparison.
    bool metrics;
    const char* address;
    int port; // the port served on, the game port's offset applied
    const char* message;
};

void PrintTo(const MetricsCase& metricsCase, std::ostream* stream)
{
    for (const char* argument : metricsCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ServerOptionsMetricsTest : public ::testing::TestWithParam<MetricsCase>
{
};
} // namespace

// The port expected can depend on two options, --metrics and --port, so this test looks at the
// result after the whole line has been read rather than at either option alone.
TEST_P(ServerOptionsMetricsTest, ReadsWhereTheMetricsAreServed)
{
    const MetricsCase& metricsCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), metricsCase.arguments.begin(), metricsCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              metricsCase.outcome);
    EXPECT_EQ(message, metricsCase.message);
    if (metricsCase.outcome == kRun)
    {
        EXPECT_EQ(settings.metrics, metricsCase.metrics);
        // With the metrics off, what the address and port hold is not laid down by this test, so
        // they may change without breaking it.
        if (metricsCase.metrics)
        {
            EXPECT_EQ(settings.metricsAddress, metricsCase.address);
            // MetricsPort() gives the final port: with --port 15001 and an offset of +1000 it is
            // 16001, and with +0 it is the default game port, 15000.
            EXPECT_EQ(settings.MetricsPort(), metricsCase.port);
        }
    }
}

// A value is a port or "+offset", with or without a numeric IPv4 address and a colon before it. A
// host name, an empty address, an empty port, a lone plus, a negative offset and a second colon
// are refused. The sum has the same upper bound as a plain port: 64535 + 1000 = 65535 is accepted,
// and 64536 + 1000 = 65536 is refused with a message of its own. That check has to wait until the
// last word is read, because --port may follow --metrics.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsMetricsTest,
    ::testing::Values(
        MetricsCase{{}, kRun, false, "", 0, ""},
        MetricsCase{{"--metrics", "9100"}, kRun, true, "127.0.0.1", 9100, ""},
        MetricsCase{{"--metrics=0.0.0.0:65535"}, kRun, true, "0.0.0.0", 65535, ""},
        // The offset is applied to the port given last, wherever it stands.
        MetricsCase{{"--metrics", "127.0.0.1:+1000", "--port", "15001"},
                    kRun,
                    true,
                    "127.0.0.1",
                    16001,
                    ""},
        MetricsCase{{"--port", "15001", "--metrics=+1000"}, kRun, true, "127.0.0.1", 16001, ""},
        MetricsCase{{"--metrics", "10.1.2.3:+0"}, kRun, true, "10.1.2.3", 15000, ""},
        MetricsCase{{"--port", "64535", "--metrics", "127.0.0.1:+1000"},
                    kRun,
                    true,
                    "127.0.0.1",
                    65535,
                    ""},
        MetricsCase{{"--port", "64536", "--metrics", "127.0.0.1:+1000"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: --metrics port 65536 (the game port plus 1000) is beyond 65535 (see "
                    "--help)"},
        MetricsCase{{"--metrics", "0"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '0' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "65536"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '65536' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "localhost:9100"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value 'localhost:9100' for --metrics (see --help)"},
        MetricsCase{{"--metrics", ":9100"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value ':9100' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "127.0.0.1:"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '127.0.0.1:' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "127.0.0.1:+"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '127.0.0.1:+' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "127.0.0.1:+-5"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '127.0.0.1:+-5' for --metrics (see --help)"},
        MetricsCase{{"--metrics", "1.2.3.4:5:6"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: bad value '1.2.3.4:5:6' for --metrics (see --help)"},
        MetricsCase{{"--metrics"},
                    kError,
                    false,
                    "",
                    0,
                    "Server: option --metrics needs a value (see --help)"}));

namespace
{
struct NearbyCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    // 0 when --nearby was not given. It cannot be mistaken for a radius that was asked for,
    // because the smallest one accepted is 100.
    std::uint32_t radius;
    const char* message;
};

void PrintTo(const NearbyCase& nearbyCase, std::ostream* stream)
{
    for (const char* argument : nearbyCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ServerOptionsNearbyTest : public ::testing::TestWithParam<NearbyCase>
{
};
} // namespace

// Covers a rule between two options as well as the range of one: a valid radius is still refused
// when the finished command line has no arena.
TEST_P(ServerOptionsNearbyTest, ReadsTheRadiusOnlyWithAnArena)
{
    const NearbyCase& nearbyCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), nearbyCase.arguments.begin(), nearbyCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              nearbyCase.outcome);
    EXPECT_EQ(message, nearbyCase.message);
    if (nearbyCase.outcome == kRun)
    {
        EXPECT_EQ(settings.nearbyRadius, nearbyCase.radius);
    }
}

// The radius is a whole number from 100 to 100000, both included: 99, 100001, 600.5 and -600 are
// refused. It is not held to the size of the arena, as 100000 is accepted with an arena of
// 200x200. A radius without an arena gets its own message and not "bad value", since the value
// itself is fine. As the arena may come later on the line, its absence can be judged only at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsNearbyTest,
    ::testing::Values(
        NearbyCase{{}, kRun, 0, ""},
        NearbyCase{{"--arena", "5000x5000", "--nearby", "600"}, kRun, 600, ""},
        // The arena may come after.
        NearbyCase{{"--nearby=100", "--arena", "200x200"}, kRun, 100, ""},
        NearbyCase{{"--arena", "200x200", "--nearby", "100000"}, kRun, 100000, ""},
        NearbyCase{{"--nearby", "600"}, kError, 0, "Server: --nearby needs --arena (see --help)"},
        NearbyCase{{"--arena", "200x200", "--nearby", "99"},
                   kError,
                   0,
                   "Server: bad value '99' for --nearby (see --help)"},
        NearbyCase{{"--arena", "200x200", "--nearby", "100001"},
                   kError,
                   0,
                   "Server: bad value '100001' for --nearby (see --help)"},
        NearbyCase{{"--arena", "200x200", "--nearby", "600.5"},
                   kError,
                   0,
                   "Server: bad value '600.5' for --nearby (see --help)"},
        NearbyCase{{"--arena", "200x200", "--nearby", "-600"},
                   kError,
                   0,
                   "Server: bad value '-600' for --nearby (see --help)"},
        NearbyCase{{"--nearby"}, kError, 0, "Server: option --nearby needs a value (see --help)"}));

namespace
{
struct SpectatorsCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    // 0 is a real setting here, unlike for --max-clients, where 0 is refused: a server may run
    // without places for spectators.
    std::size_t maxSpectators;
    const char* message;
};

class ServerOptionsSpectatorsTest : public ::testing::TestWithParam<SpectatorsCase>
{
};
} // namespace

// Spectators are counted apart: the players' limit leaves theirs alone.
TEST_P(ServerOptionsSpectatorsTest, ReadsTheSpectatorsPlaces)
{
    // The row is held by reference for the length of the test; GoogleTest owns the parameter and
    // keeps it alive while the body runs.
    const SpectatorsCase& spectatorsCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), spectatorsCase.arguments.begin(),
                     spectatorsCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              spectatorsCase.outcome);
    EXPECT_EQ(message, spectatorsCase.message);
    if (spectatorsCase.outcome == kRun)
    {
        EXPECT_EQ(settings.maxSpectators, spectatorsCase.maxSpectators);
    }
}

// Accepts 0 to 1000000, both included, with 16 as the default. The row with --max-clients 2 still
// expects 16, so this number must not be worked out from the players' limit as the share per IP
// is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsSpectatorsTest,
    ::testing::Values(
        SpectatorsCase{{}, kRun, 16, ""}, SpectatorsCase{{"--max-clients", "2"}, kRun, 16, ""},
        SpectatorsCase{{"--max-spectators", "0"}, kRun, 0, ""},
        SpectatorsCase{{"--max-spectators=1000000"}, kRun, 1000000, ""},
        SpectatorsCase{{"--max-spectators", "1000001"},
                       kError,
                       0,
                       "Server: bad value '1000001' for --max-spectators (see --help)"},
        SpectatorsCase{{"--max-spectators", "-1"},
                       kError,
                       0,
                       "Server: bad value '-1' for --max-spectators (see --help)"},
        SpectatorsCase{{"--max-spectators"},
                       kError,
                       0,
                       "Server: option --max-spectators needs a value (see --help)"}));

namespace
{
// One row for the real program: what it is started with, the code it must exit with, and what it
// must say.
struct ProgramCase
{
    // std::string and not const char*, unlike the parser's rows, because the list is handed to the
    // process launcher as it is. The program's name is not part of it.
    std::vector<std::string> arguments;
    int exitCode;
    // Without its line end; the test adds "\n" before it compares, so a missing line end in the
    // program's output fails.
    std::string errorLine;
};

void PrintTo(const ProgramCase& programCase, std::ostream* stream)
{
    for (const std::string& argument : programCase.arguments)
    {
        *stream << argument << ' ';
    }
}

// GoogleTest builds a new fixture for each row, so no row sees the files or the process of
// another.
class ServerOptionsProgramTest : public ::testing::TestWithParam<ProgramCase>
{
protected:
    // Declared before the process on purpose or not, the order counts: members are destroyed in
    // reverse, so the process object goes first and the folder that holds its output files goes
    // last.
    TempDirectory folder;
    TestProcess process;
};
} // namespace

// The program refuses before it binds anything: one line, exit code 2.
TEST_P(ServerOptionsProgramTest, RefusesABadCommandLine)
{
    const ProgramCase& programCase = GetParam();
    // Output and errors go to separate files, so the test can ask for the refusal in one and for
    // nothing at all in the other.
    const std::string out = folder.Path() + "/out";
    const std::string err = folder.Path() + "/err";
    // XDG_DATA_HOME is the base folder for a user's data files. Pointing it at the temporary
    // folder keeps the run away from the data of whoever starts the tests.
    ASSERT_TRUE(process.Start(ProgramPaths::Server(), programCase.arguments,
                              {{"XDG_DATA_HOME", folder.Path()}}, out, err));
    // Has to come before the files are read, as they are complete only once the program has ended.
    // The wait is bounded because a program that wrongly accepted the line would go on serving and
    // not exit.
    EXPECT_EQ(process.WaitForExit(RunningServer::kTimeout), programCase.exitCode);
    // Compares the whole file, so a second line, such as a usage text after the refusal, fails the
    // test as much as a wrong one.
    EXPECT_EQ(ReadWholeFile(err), programCase.errorLine + "\n");
    // A started server reports on its standard output that it has bound its port, so an empty file
    // shows that it did not get that far.
    EXPECT_EQ(ReadWholeFile(out), "");
}

// Takes refusals of several kinds through the real program: an unknown option, a missing value, a
// value out of range, text for a number, and one option that lacks another. The parser's own
// tables cover the bounds in detail; here it matters that the parser's message reaches the error
// output unchanged and that the exit code is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerOptionsProgramTest,
    ::testing::Values(
        ProgramCase{{"--frobnicate"}, 2, "Server: unknown option '--frobnicate' (see --help)"},
        ProgramCase{{"--nearby", "600"}, 2, "Server: --nearby needs --arena (see --help)"},
        ProgramCase{{"--arena", "5000x5000", "--nearby", "50"},
                    2,
                    "Server: bad value '50' for --nearby (see --help)"},
        ProgramCase{{"--port", "70000"}, 2, "Server: bad value '70000' for --port (see --help)"},
        ProgramCase{{"--max-clients=0"}, 2, "Server: bad value '0' for --max-clients (see --help)"},
        ProgramCase{{"--max-spectators", "many"},
                    2,
                    "Server: bad value 'many' for --max-spectators (see --help)"},
        ProgramCase{
            {"--timeout", "soon"}, 2, "Server: bad value 'soon' for --timeout (see --help)"},
        ProgramCase{
            {"--forget-after"}, 2, "Server: option --forget-after needs a value (see --help)"},
        ProgramCase{
            {"--arena", "100x100"}, 2, "Server: bad value '100x100' for --arena (see --help)"},
        ProgramCase{
            {"--metrics", "9100x"}, 2, "Server: bad value '9100x' for --metrics (see --help)"}));

struct TitleCase
{
    std::vector<const char*> arguments;
    // Also stands in for an outcome column: a title means Run and a null pointer means Error, so a
    // row cannot contradict itself.
    const char* title; // nullptr: refused with the message
    const char* message;
};

class ServerTitleOptionTest : public ::testing::TestWithParam<TitleCase>
{
};

// Takes a row through the parser and derives the expected outcome from its title. The refusals for
// a title name the reason and do not repeat the text, so an unprintable title is not copied into
// the message.
TEST_P(ServerTitleOptionTest, IsCheckedAsAPlayerNameIs)
{
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    ServerSettings settings;
    std::string message;
    const ServerOptions::Outcome outcome = ServerOptions::Parse(
        static_cast<int>(arguments.size()), arguments.data(), settings, message);
    EXPECT_EQ(outcome, GetParam().title != nullptr ? ServerOptions::Outcome::Run
                                                   : ServerOptions::Outcome::Error);
    EXPECT_EQ(message, GetParam().message);
    // The check for null is needed: a refused row has no title, and comparing the setting with a
    // null pointer would be no valid comparison of strings.
    if (GetParam().title != nullptr)
    {
        EXPECT_EQ(settings.title, GetParam().title);
    }
}

// The limit is 32 characters: the row of 32 digits is accepted and the row of 33 refused. An empty
// title, a control character (\a is the bell) and a byte that cannot occur in UTF-8 (\xff) each
// have their own message. \xc3\xa9 is one accented letter in two bytes and must come back
// unchanged. A hex escape in a literal runs on as long as hex digits follow, so it is the space
// after \xa9 that ends it there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTitleOptionTest,
    ::testing::Values(
        TitleCase{{}, "Zentrofa", ""}, TitleCase{{"--title", "Harbour"}, "Harbour", ""},
        TitleCase{{"--title=Caf\xc3\xa9 des sports"}, "Caf\xc3\xa9 des sports", ""},
        TitleCase{{"--title", "12345678901234567890123456789012"},
                  "12345678901234567890123456789012",
                  ""},
        TitleCase{{"--title", "123456789012345678901234567890123"},
                  nullptr,
                  "Server: the title given to --title is longer than 32 characters (see --help)"},
        TitleCase{{"--title", "Bell\a"},
                  nullptr,
                  "Server: the title given to --title holds a control character (see --help)"},
        TitleCase{
            {"--title="}, nullptr, "Server: the title given to --title is empty (see --help)"},
        TitleCase{{"--title", "\xff"},
                  nullptr,
                  "Server: the title given to --title is not UTF-8 (see --help)"}));

struct RecordCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    // Empty when --record was not given, and that is also what the test takes to mean that
    // recording is off.
    const char* folder;
    // Bytes, in 64 bits for the same reason as the log limit: the largest value accepted is 2 to
    // the power 40.
    std::uint64_t limit;
    std::uint32_t keep;
    const char* message;
};

class ServerRecordOptionsTest : public ::testing::TestWithParam<RecordCase>
{
};

// Checks the folder, the two bounds and the on-or-off answer that follows from the folder.
TEST_P(ServerRecordOptionsTest, ReadsTheFolderAndItsBounds)
{
    const RecordCase& recordCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), recordCase.arguments.begin(), recordCase.arguments.end());
    ServerSettings settings;
    std::string message;
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              recordCase.outcome);
    EXPECT_EQ(message, recordCase.message);
    if (recordCase.outcome == kRun)
    {
        EXPECT_EQ(settings.record.folder, recordCase.folder);
        // Recording is switched on by the folder alone. The row that gives just --record-limit and
        // --record-keep expects both numbers to be stored and IsOn() still to be false.
        EXPECT_EQ(settings.record.IsOn(), std::string(recordCase.folder) != "");
        EXPECT_EQ(settings.record.limitBytes, recordCase.limit);
        EXPECT_EQ(settings.record.keep, recordCase.keep);
    }
}

// The limit runs from 65536 to 1099511627776 bytes and the number kept from 1 to 100000; 65535,
// 1099511627777 and 0 are refused. By default they are 256 MiB and 10. "--record=" is refused
// instead of being read as off, so recording is left off by leaving the option out. A relative
// folder such as "demos" is stored as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerRecordOptionsTest,
    ::testing::Values(
        RecordCase{{}, kRun, "", 256 * kMiB, 10, ""},
        RecordCase{
            {"--record", "/var/lib/zentrofa"}, kRun, "/var/lib/zentrofa", 256 * kMiB, 10, ""},
        RecordCase{{"--record=demos", "--record-limit", "65536", "--record-keep=1"},
                   kRun,
                   "demos",
                   65536,
                   1,
                   ""},
        RecordCase{{"--record-limit", "1099511627776", "--record-keep", "100000"},
                   kRun,
                   "",
                   1099511627776ULL,
                   100000,
                   ""},
        RecordCase{
            {"--record="}, kError, "", 0, 0, "Server: bad value '' for --record (see --help)"},
        RecordCase{
            {"--record"}, kError, "", 0, 0, "Server: option --record needs a value (see --help)"},
        RecordCase{{"--record-limit", "65535"},
                   kError,
                   "",
                   0,
                   0,
                   "Server: bad value '65535' for --record-limit (see --help)"},
        RecordCase{{"--record-limit", "1099511627777"},
                   kError,
                   "",
                   0,
                   0,
                   "Server: bad value '1099511627777' for --record-limit (see --help)"},
        RecordCase{{"--record-keep", "0"},
                   kError,
                   "",
                   0,
                   0,
                   "Server: bad value '0' for --record-keep (see --help)"},
        RecordCase{{"--record-keep", "ten"},
                   kError,
                   "",
                   0,
                   0,
                   "Server: bad value 'ten' for --record-keep (see --help)"}));

// Shows on the real program that asking for help is a success: the usage goes to the standard
// output, the error output stays empty and the exit code is 0.
TEST(ServerOptionsProgram, HelpPrintsTheUsageAndExitsWithZero)
{
    TempDirectory folder;
    TestProcess process;
    const std::string out = folder.Path() + "/out";
    const std::string err = folder.Path() + "/err";
    // The bad value stands before --help on purpose: the program must read on past it and neither
    // refuse nor mention it.
    ASSERT_TRUE(process.Start(ProgramPaths::Server(), {"--timeout", "bad", "--help"},
                              {{"XDG_DATA_HOME", folder.Path()}}, out, err));
    EXPECT_EQ(process.WaitForExit(RunningServer::kTimeout), 0);
    // Usage() without an argument must name the program Server, or this comparison with what the
    // program printed under that name would fail.
    EXPECT_EQ(ReadWholeFile(out), ServerOptions::Usage());
    EXPECT_EQ(ReadWholeFile(err), "");
    // The names are written out here and looked for in the text, so dropping one of them from the
    // usage fails with that name shown. The wording of the descriptions is free to change.
    for (const char* option :
         {"--bind", "--port", "--max-clients", "--timeout", "--forget-after", "--ip-burst",
          "--ip-rate", "--ip-share", "--quiet", "--log-limit", "--log-keep", "--arena", "--metrics",
          "--title", "--record", "--record-limit", "--record-keep", "--help"})
    {
        EXPECT_NE(ServerOptions::Usage().find(option), std::string::npos) << option;
    }
}

// Both spellings of a value reach the program: the port asked for is the
// one bound, and it serves there.
TEST(ServerOptionsProgram, BindsThePortAskedFor)
{
    // First the value as a word of its own, then joined with an equals sign. Each pass has its own
    // folder, process and port, so the second does not depend on the first having let go of
    // anything.
    for (const bool joined : {false, true})
    {
        TempDirectory folder;
        TestProcess process;
        // Asked for at run time instead of fixed, so that the test does not collide with another
        // server on the machine.
        const std::uint16_t port = RunningServer::FreePort();
        const std::string out = folder.Path() + "/out";
        const std::vector<std::string> arguments =
            joined ? std::vector<std::string>{"--port=" + std::to_string(port)}
                   : std::vector<std::string>{"--port", std::to_string(port)};
        ASSERT_TRUE(process.Start(ProgramPaths::Server(), arguments,
                                  {{"XDG_DATA_HOME", folder.Path()}}, out, folder.Path() + "/err"));
        // The client must not send before this line is there: a UDP datagram to a port that nobody
        // has bound yet is simply lost, and this test does not send it again. If the line never
        // comes, the output so far is shown.
        ASSERT_TRUE(WaitUntilFileContains(out, "NetworkingComponent(): Waiting a message...",
                                          RunningServer::kTimeout))
            << ReadWholeFile(out);
        // The line end belongs to the text searched for. Without it a port that is only the
        // beginning of the printed one would match, as 1500 would in 15000.
        EXPECT_NE(ReadWholeFile(out).find("NetworkingComponent(): Successfully bound on port: " +
                                          std::to_string(port) + "\n"),
                  std::string::npos);

        UdpTestSocket client;
        ASSERT_TRUE(client.SendPacket(MakeSentPacket(7, MessageType::Hello, "hello", 1),
                                      LoopbackAddress(port)));
        Packet relayed;
        // Takes the first packet that comes back, of whatever type; that it carries the id 7 from
        // the greeting is enough to show that the server on this port answered this client.
        ASSERT_TRUE(client.ReceivePacket(relayed, RunningServer::kTimeout));
        EXPECT_EQ(relayed.GetBody().playerUUID, 7u);
        // An answer alone could come from a program that fell over straight afterwards, so the
        // process must still be there at the end of the exchange.
        EXPECT_TRUE(process.IsRunning());
    }
}

// Installed under another name (Debian's /usr/games/zentrofa-server), the
// program names itself as it was started, in its usage and in its refusals;
// started as Server, from any folder, it says Server as before.
TEST(ServerOptionsProgram, NamesItselfAsItWasStarted)
{
    TempDirectory folder;
    // A symbolic link gives the same program a second name without copying it. The program has to
    // take its name from the path it was started by and not from the file that the link leads to.
    const std::string installed = folder.Path() + "/zentrofa-server";
    std::error_code failure;
    // The form with an error code does not throw, so a file system that refuses links ends the
    // test with a readable message.
    std::filesystem::create_symlink(ProgramPaths::Server(), installed, failure);
    ASSERT_FALSE(failure) << failure.message();
    struct NameCase
    {
        std::string program;
        std::string name;
    };
    // Two names times two command lines make four runs: for each name, the usage and a refusal.
    for (const NameCase& nameCase :
         {NameCase{installed, "zentrofa-server"}, NameCase{ProgramPaths::Server(), "Server"}})
    {
        for (const bool help : {true, false})
        {
            TestProcess process;
            // The four runs share these two paths. As the files are compared whole, the checks
            // hold only while each start begins with empty files.
            const std::string out = folder.Path() + "/out";
            const std::string err = folder.Path() + "/err";
            ASSERT_TRUE(process.Start(nameCase.program, {help ? "--help" : "--frobnicate"},
                                      {{"XDG_DATA_HOME", folder.Path()}}, out, err));
            // The exit codes must not depend on the name: 0 for help and 2 for a refusal under
            // either one.
            EXPECT_EQ(process.WaitForExit(RunningServer::kTimeout), help ? 0 : 2);
            if (help)
            {
                EXPECT_EQ(ReadWholeFile(out), ServerOptions::Usage(nameCase.name));
                // rfind with position 0 can match only at the very start, so this asks whether the
                // text begins with the words. The comparison above takes its expected text from
                // Usage() itself; this one pins the first line to words written out here.
                EXPECT_EQ(ReadWholeFile(out).rfind("Usage: " + nameCase.name + " [options]\n", 0),
                          0u);
            }
            else
            {
                EXPECT_EQ(ReadWholeFile(err),
                          nameCase.name + ": unknown option '--frobnicate' (see --help)\n");
            }
        }
    }
}

// Tests the rule for the name by itself, without a process, and so reaches first words that a
// normal start would hardly give, such as an empty one.
TEST(ServerOptionsProgram, TheProgramNameIsTheLastPartOfTheFirstWord)
{
    struct NameCase
    {
        const char* first;
        const char* name;
    };
    // What follows the last slash is the name, and an ending of .EXE is taken off, so "Server.EXE"
    // gives "Server". Where nothing is left, as with "" or "dir/", the name passed as the third
    // argument is used.
    for (const NameCase& nameCase :
         {NameCase{"Server", "Server"}, NameCase{"/usr/games/zentrofa-server", "zentrofa-server"},
          NameCase{"build/release/server/Server", "Server"}, NameCase{"Server.EXE", "Server"},
          NameCase{"", "Server"}, NameCase{"dir/", "Server"}})
    {
        // Built like a real argv, with a null pointer after the last word, which the count of 1
        // leaves out.
        const char* arguments[] = {nameCase.first, nullptr};
        EXPECT_EQ(CommandLine::ProgramName(1, arguments, "Server"), nameCase.name)
            << nameCase.first;
    }
    // A program may be started with no words at all. With a count of 0 the array must not be
    // touched, here it is null, and the fallback name is returned.
    EXPECT_EQ(CommandLine::ProgramName(0, nullptr, "Server"), "Server");
}
