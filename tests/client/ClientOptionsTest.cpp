// The ArenaClient's command line, parsed on its own; the program itself is
// given bad ones in ProgramWithoutDisplayTest.
#include "ClientOptions.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One command line and what parsing it should give. Rows are filled by position, so the order of
// the fields matters: those with defaults stand last, and a row that needs a late one must spell
// out those before it, as the --spectate row does with "", true, false, false, true.
struct ParseCase
{
    // Holds the arguments without the program name. The pointers own nothing; the rows pass string
    // literals, which outlive the table.
    std::vector<const char*> arguments;
    ClientOptions::Outcome outcome;
    std::string address;
    int port;
    // Compared for every outcome, so the empty text in the Run and Help rows also demands that
    // nothing is reported.
    std::string message;
    std::string name = "";
    bool menu = false;
    bool quiet = false;
    bool shotLines = false;
    bool spectate = false;
};

// GoogleTest finds this through the parameter's namespace and uses it to show the arguments of a
// failing row, where it would otherwise print raw bytes.
void PrintTo(const ParseCase& parseCase, std::ostream* stream)
{
    for (const char* argument : parseCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ClientOptionsParseTest : public ::testing::TestWithParam<ParseCase>
{
};

constexpr ClientOptions::Outcome kRun = ClientOptions::Outcome::Run;
constexpr ClientOptions::Outcome kHelp = ClientOptions::Outcome::Help;
constexpr ClientOptions::Outcome kError = ClientOptions::Outcome::Error;

// The empty address and port 0 only fill the positions up to the message; the test does not
// compare settings for a row that expects an error.
ParseCase Bad(std::vector<const char*> arguments, const std::string& message)
{
    return ParseCase{std::move(arguments), kError, "", 0, message};
}

ParseCase BadServer(const char* value)
{
    return Bad({"--server", value},
               "ArenaClient: bad value '" + std::string(value) + "' for --server (see --help)");
}
} // namespace

TEST_P(ClientOptionsParseTest, ReadsTheCommandLine)
{
    const ParseCase& parseCase = GetParam();
    // Parse takes its arguments as main does, with the program name first, so the empty row still
    // passes a count of 1. No null pointer closes this array; the count alone marks its end.
    std::vector<const char*> arguments = {"ArenaClient"};
    arguments.insert(arguments.end(), parseCase.arguments.begin(), parseCase.arguments.end());
    ProgramSettings settings;
    std::string message;
    EXPECT_EQ(ClientOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              parseCase.outcome);
    EXPECT_EQ(message, parseCase.message);
    // Settings are compared only where the row expects a run; what they hold after help or an
    // error is left open.
    if (parseCase.outcome == kRun)
    {
        EXPECT_EQ(settings.serverAddress, parseCase.address);
        EXPECT_EQ(settings.serverPort, parseCase.port);
        EXPECT_EQ(settings.playerName, parseCase.name);
        EXPECT_EQ(settings.showMenu, parseCase.menu);
        EXPECT_EQ(settings.quiet, parseCase.quiet);
        EXPECT_EQ(settings.shotLines, parseCase.shotLines);
        EXPECT_EQ(settings.spectate, parseCase.spectate);
    }
}

// The rows probe both sides of each limit. Ports 1 and 65535 pass while 0 and 65536 fail, and
// leading zeros are refused in the port and in the address. Help wins over a bad value before it
// and an unknown option after it. Name length counts code points: the row of two-byte letters
// passes at well over 32 bytes, while 33 digits fail. The bytes c2 9b are valid UTF-8 but encode a
// control character, whereas ff cannot occur in UTF-8 at all, hence the different messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientOptionsParseTest,
    ::testing::Values(
        ParseCase{{}, kRun, "127.0.0.1", 15000, ""},
        ParseCase{{"--server", "127.0.0.2:1"}, kRun, "127.0.0.2", 1, ""},
        ParseCase{{"--server=10.200.0.255:65535"}, kRun, "10.200.0.255", 65535, ""},
        ParseCase{{"--server", "0.0.0.0:80"}, kRun, "0.0.0.0", 80, ""},
        // The last of a repeated option counts.
        ParseCase{{"--server", "127.0.0.2:2000", "--server", "127.0.0.3:3000"},
                  kRun,
                  "127.0.0.3",
                  3000,
                  ""},
        ParseCase{{"--help"}, kHelp, "", 0, ""},
        ParseCase{{"--server", "nowhere", "--help", "--bogus"}, kHelp, "", 0, ""},
        Bad({"--bogus"}, "ArenaClient: unknown option '--bogus' (see --help)"),
        Bad({"127.0.0.1:15000"}, "ArenaClient: unknown option '127.0.0.1:15000' (see --help)"),
        Bad({"--server"}, "ArenaClient: option --server needs a value (see --help)"),
        // The port may be left out; a host name is looked up once, here
        // from the hosts file alone.
        ParseCase{{"--server", "127.0.0.2"}, kRun, "127.0.0.2", 15000, ""},
        ParseCase{{"--server", "localhost:15001"}, kRun, "127.0.0.1", 15001, ""},
        ParseCase{{"--server=localhost"}, kRun, "127.0.0.1", 15000, ""},
        // Names: up to 32 code points, whatever their bytes.
        ParseCase{{"--name", "Ana"}, kRun, "127.0.0.1", 15000, "", "Ana"},
        ParseCase{{"--name=Zoé Ørsted"}, kRun, "127.0.0.1", 15000, "", "Zoé Ørsted"},
        ParseCase{{"--name", "ééééééééééééééééééééééééééééééé€"},
                  kRun,
                  "127.0.0.1",
                  15000,
                  "",
                  "ééééééééééééééééééééééééééééééé€"},
        ParseCase{{"--menu", "--name", "Bo", "--server", "127.0.0.5:9"},
                  kRun,
                  "127.0.0.5",
                  9,
                  "",
                  "Bo",
                  true},
        ParseCase{
            {"--quiet", "--server", "127.0.0.5:9"}, kRun, "127.0.0.5", 9, "", "", false, true},
        Bad({"--quiet=1"}, "ArenaClient: option --quiet takes no value (see --help)"),
        ParseCase{{"--shot-lines", "--quiet"}, kRun, "127.0.0.1", 15000, "", "", false, true, true},
        ParseCase{
            {"--spectate", "--menu"}, kRun, "127.0.0.1", 15000, "", "", true, false, false, true},
        Bad({"--spectate=yes"}, "ArenaClient: option --spectate takes no value (see --help)"),
        Bad({"--shot-lines=no"}, "ArenaClient: option --shot-lines takes no value (see --help)"),
        Bad({"--name", "123456789012345678901234567890123"},
            "ArenaClient: the name given to --name is longer than 32 characters (see --help)"),
        Bad({"--name", "tab\there"},
            "ArenaClient: the name given to --name holds a control character (see --help)"),
        Bad({"--name", "esc\x1b[2J"},
            "ArenaClient: the name given to --name holds a control character (see --help)"),
        Bad({"--name", "c1\xc2\x9b"},
            "ArenaClient: the name given to --name holds a control character (see --help)"),
        Bad({"--name", "bad\xff"},
            "ArenaClient: the name given to --name is not UTF-8 (see --help)"),
        Bad({"--name", ""}, "ArenaClient: the name given to --name is empty (see --help)"),
        Bad({"--name"}, "ArenaClient: option --name needs a value (see --help)"),
        Bad({"--menu=yes"}, "ArenaClient: option --menu takes no value (see --help)"),
        Bad({"--replay"}, "ArenaClient: option --replay needs a value (see --help)"),
        Bad({"--replay="}, "ArenaClient: option --replay needs a FILE (see --help)"),
        Bad({"--server="}, "ArenaClient: bad value '' for --server (see --help)"),
        BadServer("bad_host"), BadServer("127.0.0.1:"), BadServer(":15000"),
        BadServer("localhost:0"), BadServer("127.0.0.1:0"), BadServer("127.0.0.1:65536"),
        BadServer("127.0.0.1:-1"), BadServer("127.0.0.1:15000x"), BadServer("127.0.0.1:015000"),
        BadServer("127.0.0.256:15000"), BadServer("127.0.0:15000"), BadServer("127.0.0.1.1:15000"),
        BadServer("127..0.1:15000"), BadServer("127.0.0.01:15000"), BadServer("127.0.0.+1:15000"),
        BadServer(" 127.0.0.1:15000"), BadServer("[::1]:15000")));

namespace
{
// The defaults are what an empty command line should give, so the first row checks them all by
// naming none. A row that expects an error can stop after its message.
struct FindAndKeepCase
{
    std::vector<const char*> arguments;
    std::string message; // empty: runs
    bool list = false;
    // In milliseconds, though the option is typed in seconds: "0.2" becomes 200 and "10" becomes
    // 10000.
    std::uint32_t listWait = 1000;
    bool noSettings = false;
    bool byPosition = false;
    // Option names with their dashes but without values, each listed once: --keys=positions
    // followed by --keys letters gives just "--keys".
    std::set<std::string> given = {};
    // The host as typed, without its port: localhost:15003 leaves "localhost", where the address
    // in the other suite is the looked-up number.
    std::string serverHost = "127.0.0.1";
};

void PrintTo(const FindAndKeepCase& optionCase, std::ostream* stream)
{
    for (const char* argument : optionCase.arguments)
    {
        *stream << argument << ' ';
    }
}

// Separate from the fixture above because a parameterized fixture has a single parameter type.
class ClientFindAndKeepOptionsTest : public ::testing::TestWithParam<FindAndKeepCase>
{
};
} // namespace

// Looking for games, the settings file and the keys; and which options were
// given, for the settings file to stand in for the others.
TEST_P(ClientFindAndKeepOptionsTest, ReadsTheCommandLine)
{
    const FindAndKeepCase& optionCase = GetParam();
    std::vector<const char*> arguments = {"ArenaClient"};
    arguments.insert(arguments.end(), optionCase.arguments.begin(), optionCase.arguments.end());
    ProgramSettings settings;
    std::string message;
    // Passed as an optional last argument; the other suite calls Parse without it, so both forms
    // are exercised.
    std::set<std::string> given;
    const ClientOptions::Outcome outcome = ClientOptions::Parse(
        static_cast<int>(arguments.size()), arguments.data(), settings, message, &given);
    EXPECT_EQ(message, optionCase.message);
    // The row has no outcome of its own: an empty message means Run and any other text means
    // Error, so a Help outcome would fail either way.
    EXPECT_EQ(outcome, optionCase.message.empty() ? kRun : kError);
    // Goes by the actual outcome, so a row that should have failed but ran has its settings
    // compared too.
    if (outcome == kRun)
    {
        EXPECT_EQ(settings.listGames, optionCase.list);
        EXPECT_EQ(settings.listWaitMilliseconds, optionCase.listWait);
        EXPECT_EQ(settings.noSettings, optionCase.noSettings);
        EXPECT_EQ(settings.keysByPosition, optionCase.byPosition);
        EXPECT_EQ(given, optionCase.given);
        EXPECT_EQ(settings.serverHost, optionCase.serverHost);
        // Must agree with the set of given options: a default address does not count as named, so
        // the empty row expects false.
        EXPECT_EQ(settings.serverNamed, optionCase.given.count("--server") == 1);
    }
}

// The wait accepts both ends of its range, 0.2 and 10, and refuses 0.19, 10.5 and the trailing
// unit in "1s". Giving --list-wait without --list is no error and leaves listing off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientFindAndKeepOptionsTest,
    ::testing::Values(
        FindAndKeepCase{{}, ""},
        FindAndKeepCase{{"--list"}, "", true, 1000, false, false, {"--list"}},
        FindAndKeepCase{{"--list", "--list-wait", "0.2", "--server", "localhost:15003"},
                        "",
                        true,
                        200,
                        false,
                        false,
                        {"--list", "--list-wait", "--server"},
                        "localhost"},
        FindAndKeepCase{{"--list-wait=10"}, "", false, 10000, false, false, {"--list-wait"}},
        FindAndKeepCase{{"--list-wait", "0.19"},
                        "ArenaClient: bad value '0.19' for --list-wait (0.2 to 10 seconds) (see "
                        "--help)"},
        FindAndKeepCase{{"--list-wait", "10.5"},
                        "ArenaClient: bad value '10.5' for --list-wait (0.2 to 10 seconds) (see "
                        "--help)"},
        FindAndKeepCase{{"--list-wait", "1s"},
                        "ArenaClient: bad value '1s' for --list-wait (0.2 to 10 seconds) (see "
                        "--help)"},
        FindAndKeepCase{{"--no-settings", "--name", "Ana"},
                        "",
                        false,
                        1000,
                        true,
                        false,
                        {"--no-settings", "--name"}},
        FindAndKeepCase{{"--keys", "positions"}, "", false, 1000, false, true, {"--keys"}},
        FindAndKeepCase{
            {"--keys=positions", "--keys", "letters"}, "", false, 1000, false, false, {"--keys"}},
        FindAndKeepCase{{"--keys", "WASD"},
                        "ArenaClient: bad value 'WASD' for --keys (letters or positions) (see "
                        "--help)"},
        FindAndKeepCase{{"--list=yes"}, "ArenaClient: option --list takes no value (see --help)"}));
