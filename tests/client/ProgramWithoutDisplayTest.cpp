/*
 * These tests start the real ArenaClient program where it must refuse to run or only answer its
 * command line, and judge it from outside by its exit code and what it wrote. Each run gets a
 * fresh temporary folder that holds both output streams and stands in for the user's data and
 * config folders. A test starts the process, waits up to ten seconds for its end, then compares
 * the files. The exit codes tell the outcomes apart: 0 for help, 1 for no usable window, 2 for a
 * bad command line.
 */
#include "ProgramPaths.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

TEST(ArenaClientProgramTest, WithoutADisplayItSaysSoAndExitsWithAnError)
{
    // The folder is declared before the client, so it is destroyed after it: the output files'
    // folder outlives the process object.
    TempDirectory folder;
    TestProcess client;
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    ASSERT_TRUE(client.Start(
        ProgramPaths::ArenaClient(), {},
        {{"DISPLAY", ""}, {"XDG_DATA_HOME", folder.Path()}, {"XDG_CONFIG_HOME", folder.Path()}},
        out, err));
    EXPECT_EQ(client.WaitForExit(10000), 1);
    // The whole stream is compared, so one more line of output fails the test as surely as a
    // missing one.
    EXPECT_EQ(ReadWholeFile(err), "Failed to assign pointer.\n"
                                  "ArenaClient: the game cannot start without its window.\n");
    EXPECT_EQ(ReadWholeFile(out), "");
}

// An X server without GLX: the window could have no OpenGL context, and the
// windowing library would crash making one. One line says so, on the error
// stream and in the log, and the client ends.
TEST(ArenaClientProgramTest, WithoutOpenGLItSaysSoInOneLineAndExitsWithAnError)
{
    const XvfbDisplay withoutGlx(1920, 1080, false);
    ASSERT_TRUE(withoutGlx.IsReady());
    TempDirectory folder;
    TestProcess client;
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    ASSERT_TRUE(client.Start(ProgramPaths::ArenaClient(), {"--menu"},
                             {{"DISPLAY", withoutGlx.Name()},
                              {"XDG_DATA_HOME", folder.Path()},
                              {"XDG_CONFIG_HOME", folder.Path()}},
                             out, err));
    EXPECT_EQ(client.WaitForExit(10000), 1);
    const std::string line = "ArenaClient: the window got no OpenGL context; nothing can be drawn.";
    EXPECT_EQ(ReadWholeFile(err), line + "\n");
    // The log lies under the XDG_DATA_HOME given above, so it can only come from this run.
    const std::string log =
        ReadWholeFile(folder.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs/Thread_0.logs");
    // The log puts a space between the text and the line end; the error stream does not.
    EXPECT_EQ(log, line + " \n");
}

namespace
{
// One command line and its outcome. The exit code also picks the check of standard output: 0
// expects the usage text there, anything else expects it empty.
struct CommandLineCase
{
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. Without it a failing case would be printed as raw bytes instead of, for
// example, "--server x --help ".
void PrintTo(const CommandLineCase& commandLineCase, std::ostream* stream)
{
    for (const std::string& argument : commandLineCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ArenaClientCommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};
} // namespace

// The command line is answered before any window is asked for: without a
// display, a program that went on would say it has no window and exit 1.
TEST_P(ArenaClientCommandLineTest, IsAnsweredBeforeAnyWindowOpens)
{
    const CommandLineCase& commandLineCase = GetParam();
    TempDirectory folder;
    TestProcess client;
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    ASSERT_TRUE(client.Start(
        ProgramPaths::ArenaClient(), commandLineCase.arguments,
        {{"DISPLAY", ""}, {"XDG_DATA_HOME", folder.Path()}, {"XDG_CONFIG_HOME", folder.Path()}},
        out, err));
    EXPECT_EQ(client.WaitForExit(10000), commandLineCase.exitCode);
    EXPECT_EQ(ReadWholeFile(err), commandLineCase.err);
    if (commandLineCase.exitCode == 0)
    {
        // Only telling pieces of the usage are looked for, so its wording and layout may change.
        // EXPECT rather than ASSERT lets one run report every missing piece.
        for (const char* expected :
             {"Usage: ArenaClient", "--server HOST[:PORT]", "--name NAME", "--menu", "--quiet",
              "--shot-lines", "127.0.0.1:15000", "--help"})
        {
            EXPECT_NE(ReadWholeFile(out).find(expected), std::string::npos) << expected;
        }
    }
    else
    {
        EXPECT_EQ(ReadWholeFile(out), "");
    }
}

// Values sit just outside a rule where there is one: port 70000 is above the highest possible
// 65535, and 33 letters are one more than the 32 allowed. Both spellings, "--server VALUE" and
// "--server=VALUE", must give the same form of message. The last case shows that --help after
// another option still prints the usage and ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArenaClientCommandLineTest,
    ::testing::Values(
        CommandLineCase{
            {"--frobnicate"}, 2, "ArenaClient: unknown option '--frobnicate' (see --help)\n"},
        CommandLineCase{{"--server", "127.0.0.1:70000"},
                        2,
                        "ArenaClient: bad value '127.0.0.1:70000' for --server (see --help)\n"},
        CommandLineCase{{"--server=local_host:15000"},
                        2,
                        "ArenaClient: bad value 'local_host:15000' for --server (see --help)\n"},
        CommandLineCase{{"--name", "\x1b[31mred"},
                        2,
                        "ArenaClient: the name given to --name holds a control character (see "
                        "--help)\n"},
        CommandLineCase{{"--name", std::string(33, 'n')},
                        2,
                        "ArenaClient: the name given to --name is longer than 32 characters (see "
                        "--help)\n"},
        CommandLineCase{
            {"--server"}, 2, "ArenaClient: option --server needs a value (see --help)\n"},
        CommandLineCase{{"--server", "x", "--help"}, 0, ""}));

// Installed as Debian's /usr/games/zentrofa, the program names itself so in
// its usage and in its error lines.
TEST(ArenaClientProgramTest, NamesItselfAsItWasStarted)
{
    TempDirectory folder;
    const std::string installed = folder.Path() + "/zentrofa";
    std::error_code failure;
    // The link's target keeps its own file name, so "zentrofa" in the output can only come from
    // the path the program was started by. The overload with an error code does not throw; the
    // next line reports a failure instead.
    std::filesystem::create_symlink(ProgramPaths::ArenaClient(), installed, failure);
    ASSERT_FALSE(failure) << failure.message();
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    const std::map<std::string, std::string> environment = {
        {"DISPLAY", ""}, {"XDG_DATA_HOME", folder.Path()}, {"XDG_CONFIG_HOME", folder.Path()}};
    {
        // The three runs share the same two output files, so each run's output is checked before
        // the next one starts. The whole-file comparisons below also rely on each start beginning
        // those files anew.
        TestProcess client;
        ASSERT_TRUE(client.Start(installed, {"--help"}, environment, out, err));
        EXPECT_EQ(client.WaitForExit(10000), 0);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(ReadWholeFile(out).rfind("Usage: zentrofa [options]\n", 0), 0u);
    }
    {
        TestProcess client;
        ASSERT_TRUE(client.Start(installed, {"--frobnicate"}, environment, out, err));
        EXPECT_EQ(client.WaitForExit(10000), 2);
        EXPECT_EQ(ReadWholeFile(err), "zentrofa: unknown option '--frobnicate' (see --help)\n");
    }
    {
        TestProcess client;
        // With no arguments there is nothing to answer, so the program goes on to its window and
        // fails with 1, now under the link's name.
        ASSERT_TRUE(client.Start(installed, {}, environment, out, err));
        EXPECT_EQ(client.WaitForExit(10000), 1);
        EXPECT_EQ(ReadWholeFile(err), "Failed to assign pointer.\n"
                                      "zentrofa: the game cannot start without its window.\n");
    }
}
