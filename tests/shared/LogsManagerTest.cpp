/*
 * Runs a LogsManager against a real folder below a temporary data home and compares both what
 * lands on disk and what is said on the two console streams. The base fixture sets up the folder
 * and the expected paths, its Make builds the writer quietly, and Capture wraps each step whose
 * output matters. Further fixtures add batching and rotation: the first repeats the deletion tests
 * in both write modes, the second changes the global ProgramSettings and puts them back
 * afterwards. Expected messages are compared word for word, so a change of wording in LogsManager
 * has to be made here too.
 */
#include "Logs/LogsManager.h"

#include "CapturedOutput.h"
#include "TempDirectory.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// What one action printed, split by stream, so that a test can tell a report from an error.
struct Captured
{
    std::string out;
    std::string err;
};

// Runs an action with both console streams captured.
template <typename Action> Captured Capture(Action action)
{
    // Both captures must be running before the action starts and are read after it returns.
    // Anything printed between two Capture calls is not part of either result.
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    action();
    Captured captured;
    captured.out = out.End();
    captured.err = err.End();
    return captured;
}

// Restores the working directory when a test has moved into its own folder.
class ScopedWorkingDirectory
{
public:
    // The old directory is read in the initialiser, before the body changes it. In the other order
    // the destructor would return to the temporary folder.
    explicit ScopedWorkingDirectory(const std::string& path) : previous(fs::current_path())
    {
        fs::current_path(path);
    }
    // As a local of a test, this runs before the fixture's members are destroyed, so the process
    // has left the temporary folder by the time TempDirectory goes.
    ~ScopedWorkingDirectory() { fs::current_path(previous); }
    // A copy would move the process back a second time, at a moment nobody chose.
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    fs::path previous;
};
} // namespace

class LogsManagerTest : public testing::Test
{
protected:
    // The data home is redirected before a LogsManager is made, because its constructor already
    // works out the target path. The initialiser reads temp, which is ready since it is declared
    // first.
    LogsManagerTest() : dataHome("XDG_DATA_HOME", temp.Path())
    {
        // The path LogsManager is expected to build from the data home, spelled out by hand so
        // that the tests do not take it from the code they check.
        directory = temp.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs";
        filePath = directory + "/Thread_3.logs";
    }

    // Swallows the line the constructor prints, so that a later Capture starts with nothing in it.
    // The fixture keeps ownership: the pointer returned is good until logs is reset or Make is
    // called again.
    LogsManager* Make()
    {
        CapturedOutput out;
        logs.reset(new LogsManager("Thread_3.logs", "ThreadsLogs"));
        out.End();
        return logs.get();
    }

    // The order of these members matters. They are destroyed from the last to the first, so logs
    // goes while the folder and the environment still stand, and a batching writer can still flush
    // its text.
    TempDirectory temp;
    ScopedEnvironment dataHome;
    std::string directory;
    std::string filePath;
    std::unique_ptr<LogsManager> logs;
};

TEST_F(LogsManagerTest, ConstructorPrintsTheTargetAndLeavesTheDiskAlone)
{
    // Built here and not through Make, which would throw away the line under test.
    std::unique_ptr<LogsManager> made;
    const Captured console =
        Capture([&] { made.reset(new LogsManager("Thread_3.logs", "ThreadsLogs")); });

    EXPECT_EQ(console.out, "LogsManager(): Target file location is: " + filePath + "\n");
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(made->GetDirectoryPath(), directory);
    // The name carries its leading slash, so directory and name join into the path without another
    // separator.
    EXPECT_EQ(made->GetFileName(), "/Thread_3.logs");
    EXPECT_EQ(made->GetFilePath(), filePath);
    // Looks at the topmost folder, which shows that none of the levels below it was made either.
    EXPECT_FALSE(fs::exists(temp.Path() + "/VornWorks"));
}

TEST_F(LogsManagerTest, CreateDirReportsCreationThenExistence)
{
    LogsManager* logsManager = Make();

    Captured console = Capture([&] { logsManager->CreateDir(); });
    EXPECT_EQ(console.out,
              "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    EXPECT_EQ(console.err, "");
    EXPECT_TRUE(fs::is_directory(directory));

    // A folder that exists is reported as an error with wording shared with a failed creation, so
    // a caller cannot tell the two apart from the message.
    console = Capture([&] { logsManager->CreateDir(); });
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "LogsManager(CreateDir): The directory \"" + directory +
                               "\" already exists or cannot be created.\n");
}

TEST_F(LogsManagerTest, CreateDirReportsAFailureWithoutThrowing)
{
    // A plain file where a folder must go makes the creation fail for any user.
    std::ofstream(temp.Path() + "/VornWorks") << "in the way";
    LogsManager* logsManager = Make();

    Captured console;
    EXPECT_NO_THROW(console = Capture([&] { logsManager->CreateDir(); }));
    EXPECT_EQ(console.out, "");
    const std::string prefix = "LogsManager(): Exception during directory creation: ";
    // Asks for at least one character of reason between the prefix and the line end. It is an
    // ASSERT because the substr and find below mean little on a shorter text.
    ASSERT_GT(console.err.size(), prefix.size() + 1);
    EXPECT_EQ(console.err.substr(0, prefix.size()), prefix);
    // The first line end is also the last character, so the reason cannot spill over several
    // lines.
    EXPECT_EQ(console.err.find('\n'), console.err.size() - 1);
}

TEST_F(LogsManagerTest, WriteAppendsOrReplacesTheTextUnchanged)
{
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });

    Captured console = Capture(
        [&]
        {
            // The three calls make two lines: Write adds no line end of its own, and the third
            // call supplies the one missing from the second.
            logsManager->Write("first\n", true);
            logsManager->Write("second, no line end", true);
            logsManager->Write("\n", true);
        });
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_EQ(ReadWholeFile(filePath), "first\nsecond, no line end\n");

    console = Capture([&] { logsManager->Write("replaced\n", false); });
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_EQ(ReadWholeFile(filePath), "replaced\n");
}

namespace
{
// Each case once writing through and once batching, where the deletion is
// noticed when the text is flushed.
class LogsDeletionTest : public LogsManagerTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The flush brings a batching writer to the disk within the same capture as the write. Without
    // it the messages would turn up in some later step, or at destruction.
    void WriteNow(LogsManager* logsManager, const std::string& text)
    {
        logsManager->Write(text, true);
        logsManager->Flush();
    }
};
} // namespace

// Write may make a missing directory once. The successful write that follows does not give that
// chance back, so the second deletion costs the text.
TEST_P(LogsDeletionTest, DeletedDirectoryIsRecreatedOnceThenTextIsLost)
{
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });
    logsManager->SetBatching(GetParam());
    Capture([&] { WriteNow(logsManager, "before\n"); });
    // Printed on both deletions, since opening the file is tried before the directory is made.
    // After the first one the text still arrives, in spite of the error line.
    const std::string cannotOpen =
        "LogsManager(Write): Cannot open the logs file \"" + filePath + "\".\n";

    fs::remove_all(directory);
    Captured console = Capture([&] { WriteNow(logsManager, "after first deletion\n"); });
    EXPECT_EQ(console.err, cannotOpen);
    EXPECT_EQ(console.out,
              "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    EXPECT_EQ(ReadWholeFile(filePath), "after first deletion\n");

    fs::remove_all(directory);
    console = Capture([&] { WriteNow(logsManager, "after second deletion\n"); });
    EXPECT_EQ(console.err, cannotOpen +
                               "LogsManager(Write): Cannot create the directory and the logs "
                               "file at \"" +
                               filePath + "\".\n");
    EXPECT_EQ(console.out, "");
    // The directory must stay missing, which tells a refusal to create it from a creation that
    // failed halfway.
    EXPECT_FALSE(fs::exists(directory));
}

TEST_P(LogsDeletionTest, DeletedFileAloneIsStartedAgainWithoutAWord)
{
    // With the folder still there, opening the file for appending is enough to create it. No
    // directory has to be made, hence no message.
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });
    logsManager->SetBatching(GetParam());
    Capture([&] { WriteNow(logsManager, "before\n"); });

    fs::remove(filePath);
    const Captured console = Capture([&] { WriteNow(logsManager, "after\n"); });
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_EQ(ReadWholeFile(filePath), "after\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, LogsDeletionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(info.param ? "Batching" : "WritingThrough"); });

// A batching writer holds its text until a flush, its destruction or the end
// of batching, and then writes it whole and in order.
TEST_F(LogsManagerTest, BatchedTextWaitsForAFlushAndLosesNothing)
{
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });
    const Captured console = Capture(
        [&]
        {
            logsManager->SetBatching(true);
            logsManager->Write("one\n", true);
            // Append joins the same held text as Write, in call order and with nothing put
            // between: "two " and "three\n" come out as one line.
            logsManager->Append("two ");
            logsManager->Write("three\n", true);
            // Still empty after three calls, which shows that the text is held back.
            EXPECT_EQ(ReadWholeFile(filePath), "");
            logsManager->Flush();
            EXPECT_EQ(ReadWholeFile(filePath), "one\ntwo three\n");

            logsManager->Write("four\n", true);
            // Switching batching off writes the held text at once, without a Flush.
            logsManager->SetBatching(false);
            EXPECT_EQ(ReadWholeFile(filePath), "one\ntwo three\nfour\n");

            logsManager->SetBatching(true);
            logsManager->Write("five\n", true);
            // Destroys the writer to show that its held text is written on the way out. The raw
            // logsManager is dangling from here on, so the checks below read the file alone.
            logs.reset();
        });
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_EQ(ReadWholeFile(filePath), "one\ntwo three\nfour\nfive\n");
}

// The open fails first because the folder is missing, then the folder is made and the write tried
// again. That is why a write that succeeds still leaves an error line.
TEST_F(LogsManagerTest, FirstWriteWithoutCreateDirMakesTheDirectory)
{
    LogsManager* logsManager = Make();
    const Captured console = Capture([&] { logsManager->Write("text\n", false); });
    EXPECT_EQ(console.err, "LogsManager(Write): Cannot open the logs file \"" + filePath + "\".\n");
    EXPECT_EQ(console.out,
              "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    EXPECT_EQ(ReadWholeFile(filePath), "text\n");
}

TEST_F(LogsManagerTest, RemoveReportsAndLetsWriteCreateTheDirectoryAgain)
{
    LogsManager* logsManager = Make();
    // Uses up the one directory creation Write may try.
    Capture([&] { logsManager->Write("text\n", true); });

    Captured console = Capture([&] { logsManager->Remove(); });
    EXPECT_EQ(console.out, "LogsManager(Remove): The logs file \"" + filePath + "\" is removed.\n");
    EXPECT_EQ(console.err, "");
    EXPECT_FALSE(fs::exists(filePath));

    // The file is already gone, so this removal fails. It does not take back what the successful
    // one before it restored.
    console = Capture([&] { logsManager->Remove(); });
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err,
              "LogsManager(Remove): Cannot remove the logs file \"" + filePath + "\".\n");

    // The successful removal gave Write its directory creation back.
    fs::remove_all(directory);
    // Without the chance restored by Remove, this would end as the second deletion does in the
    // test above: an error and no file.
    console = Capture([&] { logsManager->Write("again\n", true); });
    EXPECT_EQ(console.out,
              "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    EXPECT_EQ(ReadWholeFile(filePath), "again\n");
}

TEST_F(LogsManagerTest, ReadEchoesEveryLineAndKeepsOnlyTheLastPass)
{
    LogsManager* logsManager = Make();
    // The sample has an empty line and a double space, to show that neither is dropped or squeezed
    // on the way back.
    Capture([&] { logsManager->Write("one\n\ntwo  words\n", false); });

    std::string text;
    Captured console = Capture([&] { text = logsManager->Read(); });
    EXPECT_EQ(console.out, "LogsManager(Read): Line:  \"one\" read from the logs file.\n"
                           "LogsManager(Read): Line:  \"\" read from the logs file.\n"
                           "LogsManager(Read): Line:  \"two  words\" read from the logs file.\n");
    EXPECT_EQ(console.err, "");
    // The text ends with a line end, so the result is empty although the last line echoed was "two
    // words". The second half of the test leaves the line end out and gets "last" back.
    EXPECT_EQ(text, "");

    Capture([&] { logsManager->Write("one\nlast", false); });
    console = Capture([&] { text = logsManager->Read(); });
    EXPECT_EQ(console.out, "LogsManager(Read): Line:  \"one\" read from the logs file.\n"
                           "LogsManager(Read): Line:  \"last\" read from the logs file.\n");
    EXPECT_EQ(text, "last");
}

TEST_F(LogsManagerTest, ReadOfAMissingFileReportsAndReturnsNothing)
{
    LogsManager* logsManager = Make();
    // A value that is not empty, so the check below proves that Read returned an empty text.
    std::string text = "untouched";
    const Captured console = Capture([&] { text = logsManager->Read(); });
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "LogsManager(Read): Cannot open the logs file \"" + filePath + "\".\n");
    EXPECT_EQ(text, "");
}

TEST_F(LogsManagerTest, NonAsciiFolderIsReachedOnDisk)
{
    // The literal is cut after \xA9 because a hex escape takes every hex digit that follows, and
    // the "e" of "es" is one.
    const std::string base = temp.Path() + "/Donn\xC3\xA9"
                                           "es \xE6\x97\xA5\xE6\x9C\xAC";
    // Overrides the fixture's value for this test and must come before Make, which reads it. The
    // fixture's directory and filePath still name the old place, so the checks use expectedPath.
    ScopedEnvironment nonAscii("XDG_DATA_HOME", base);
    LogsManager* logsManager = Make();
    const std::string expectedPath = base + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_3.logs";
    EXPECT_EQ(logsManager->GetFilePath(), expectedPath);

    Capture([&] { logsManager->Write("caf\xC3\xA9\n", true); });
    // u8path reads the bytes as UTF-8 on every platform. A path built from a plain string would
    // use the local code page on Windows.
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(expectedPath)));
    EXPECT_EQ(ReadWholeFile(expectedPath), "caf\xC3\xA9\n");
}

TEST_F(LogsManagerTest, MissingApplicationFolderFallsBackToNullBelowTheWorkingDirectory)
{
    ScopedEnvironment noDataHome("XDG_DATA_HOME", "");
    ScopedEnvironment noHome("HOME", "");
    // The fallback path is relative, so without this move its "null" folder would be left wherever
    // the tests were started.
    ScopedWorkingDirectory inTemp(temp.Path());

    std::unique_ptr<LogsManager> made;
    const Captured console =
        Capture([&] { made.reset(new LogsManager("Thread_0.logs", "ThreadsLogs")); });
    EXPECT_EQ(console.err, "MiscUtils(): Cannot find local AppData folder.\n");
    EXPECT_EQ(console.out, "LogsManager(): Target file location is: "
                           "null/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs\n");

    Capture([&] { made->Write("relative\n", true); });
    // Read back through an absolute path, which proves where the relative one led.
    EXPECT_EQ(
        ReadWholeFile(temp.Path() + "/null/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs"),
        "relative\n");
}

namespace
{
// Ten bytes of banner and forty per line: a file reaches the 1010-byte limit
// with its 25th line exactly.
const std::vector<std::string> kBannerPieces = {"= start", " =\n"};
// Must stay equal to the pieces above joined together: LogsManager is given the pieces, LinesOf
// compares with this.
const std::string kBanner = "= start =\n";
constexpr std::uint64_t kLimit = 1010;
constexpr int kLinesPerFile = 25;

// Always forty bytes for numbers up to 9999: "line " is 5, the number 4, a space 1, the zeros 29
// and the line end 1. The rotation cases count on that size.
std::string Line(int number)
{
    // Room for any int, so the optimiser sees no truncation; the numbers used
    // here all have four digits.
    char text[64];
    std::snprintf(text, sizeof(text), "line %04d %029d\n", number, 0);
    return text;
}

// One run of numbered lines and what must be left of it. The current file comes on top of the
// setAside ones.
struct RotationCase
{
    const char* name;
    std::uint32_t keep;
    int lines;
    // Every line from firstKept to lines is on disk; the older ones went
    // with the files past keep.
    int firstKept;
    std::uint32_t setAside;
    // Written in batches, flushed at the end: the files are the same.
    bool batching = false;
};

// Log files made here rotate at kLimit, keeping the given number.
class LogsRotationTest : public LogsManagerTest
{
protected:
    void UseRotation(std::uint32_t keep)
    {
        // Starts from the saved settings, so that nothing but the rotation differs. The tests call
        // this before Make.
        ProgramSettings settings = saved;
        settings.logRotation.limitBytes = kLimit;
        settings.logRotation.keep = keep;
        ProgramSettings::Set(settings);
    }
    void TearDown() override { ProgramSettings::Set(saved); }

    // The line numbers of a file, after checking that it starts with the banner.
    std::vector<int> LinesOf(const std::string& path)
    {
        const std::string text = ReadWholeFile(path);
        EXPECT_EQ(text.substr(0, kBanner.size()), kBanner) << path;
        std::vector<int> numbers;
        // The min keeps substr from throwing on a file shorter than the banner, since the EXPECT
        // above reports the mismatch but lets the function go on.
        std::istringstream rest(text.substr(std::min(text.size(), kBanner.size())));
        for (std::string line; std::getline(rest, line);)
        {
            const int number = std::stoi(line.substr(5, 4));
            // Builds the line again from its number and compares it whole, so a line cut or merged
            // at a rotation is found even if its number is intact.
            EXPECT_EQ(line + "\n", Line(number)) << path;
            numbers.push_back(number);
        }
        return numbers;
    }

    // Copied when the fixture is built, before a test can call UseRotation. TearDown puts this
    // copy back, and so later tests do not inherit the small limit.
    const ProgramSettings saved = ProgramSettings::Get();
};

void PrintTo(const RotationCase& rotationCase, std::ostream* stream)
{
    *stream << rotationCase.name;
}

class LogsRotationCaseTest : public LogsRotationTest,
                             public ::testing::WithParamInterface<RotationCase>
{
};
} // namespace

TEST_P(LogsRotationCaseTest, AFullLogIsSetAsideAndWritingGoesOnInAFreshOne)
{
    const RotationCase& rotationCase = GetParam();
    UseRotation(rotationCase.keep);
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });
    const Captured console = Capture(
        [&]
        {
            logsManager->StartWith(kBannerPieces);
            logsManager->SetBatching(rotationCase.batching);
            for (int number = 1; number <= rotationCase.lines; ++number)
            {
                logsManager->Write(Line(number), true);
            }
            logsManager->Flush();
        });
    EXPECT_EQ(console.out + console.err, "");

    std::vector<int> found;
    // The highest number is the oldest file, so counting down gathers the lines in the order they
    // were written. With setAside at 0 the loop does not run.
    for (std::uint32_t number = rotationCase.setAside; number >= 1; --number)
    {
        const std::vector<int> lines = LinesOf(logsManager->GetRotatedPath(number));
        // The line that reaches the limit stays in the old file, so a file set aside holds 25
        // lines and not 24.
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(kLinesPerFile)) << "file ." << number;
        found.insert(found.end(), lines.begin(), lines.end());
    }
    const std::vector<int> current = LinesOf(filePath);
    found.insert(found.end(), current.begin(), current.end());
    // No file may be left beyond the last one expected, which shows that the older ones were
    // deleted.
    EXPECT_FALSE(fs::exists(logsManager->GetRotatedPath(rotationCase.setAside + 1)));

    std::vector<int> expected;
    for (int number = rotationCase.firstKept; number <= rotationCase.lines; ++number)
    {
        expected.push_back(number);
    }
    // One comparison covers lost, repeated and misplaced lines across all the files.
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogsRotationCaseTest,
                         ::testing::Values(RotationCase{"BelowTheLimit", 3, 24, 1, 0},
                                           RotationCase{"ReachingTheLimitExactly", 3, 25, 1, 1},
                                           RotationCase{"TwoFilesSetAside", 3, 60, 1, 2},
                                           RotationCase{"PastTheCount", 3, 180, 101, 3},
                                           RotationCase{"KeepingOne", 1, 60, 26, 1},
                                           RotationCase{"KeepingNone", 0, 60, 51, 0},
                                           RotationCase{"BatchedPastTheCount", 3, 180, 101, 3,
                                                        true},
                                           RotationCase{"BatchedKeepingNone", 0, 60, 51, 0, true}),
                         [](const ::testing::TestParamInfo<RotationCase>& info)
                         { return std::string(info.param.name); });

// A file that cannot be set aside keeps every line, is reported once, and is
// set aside at the first write after the way is clear.
TEST_F(LogsRotationTest, ABlockedRotationLosesNothingAndIsSaidOnce)
{
    UseRotation(1);
    LogsManager* logsManager = Make();
    Capture([&] { logsManager->CreateDir(); });
    // A directory under the name the full file should take makes the rotation fail.
    fs::create_directory(logsManager->GetRotatedPath(1));
    Captured console = Capture(
        [&]
        {
            logsManager->StartWith(kBannerPieces);
            for (int number = 1; number <= 60; ++number)
            {
                logsManager->Write(Line(number), true);
            }
        });
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err,
              "LogsManager(Write): Cannot rotate the logs file \"" + filePath + "\".\n");
    // The file has grown well past its limit, as no line may be dropped to keep within it.
    EXPECT_EQ(LinesOf(filePath).size(), 60u);

    fs::remove(logsManager->GetRotatedPath(1));
    console = Capture([&] { logsManager->Write(Line(61), true); });
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_EQ(LinesOf(logsManager->GetRotatedPath(1)).size(), 61u);
    EXPECT_EQ(ReadWholeFile(filePath), kBanner);
}
