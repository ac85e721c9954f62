/*
 * Starts a real logging thread after setting the program's folder, then checks where its log
 * lands, what is printed and what the file holds. The fixture keeps the settings found at
 * construction and puts them back afterwards, so one case does not leak into the next. Within a
 * case the order matters: settings and data directory first, then the capture, the thread and the
 * join, and the file last.
 */
#include "Util/ProgramSettings.h"
#include "Logs/ThreadsManager.h"
#include "Util/MiscUtils.h"

#include "CapturedOutput.h"
#include "Logs/LogsManager.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

namespace
{
// Atomic because the started thread sets it and the test thread reads it. Both cases share it, so
// it is cleared before the thread starts.
std::atomic<bool> wrote{false};

void WriteOnce(void* argument)
{
    ThreadStruct* threadStruct = static_cast<ThreadStruct*>(argument);
    threadStruct->logsManager->Write("program thread\n", true);
    wrote = true;
}

struct ProgramFolderCase
{
    const char* program;
    const char* folder;
};

void PrintTo(const ProgramFolderCase& c, std::ostream* os)
{
    *os << c.program;
}

// The settings are the process's: each test puts back what it found.
class ProgramSettingsTest : public testing::TestWithParam<ProgramFolderCase>
{
protected:
    void TearDown() override { ProgramSettings::Set(saved); }

    // Filled while the fixture is built, which is before the test body calls Set.
    const ProgramSettings saved = ProgramSettings::Get();
};
} // namespace

TEST_P(ProgramSettingsTest, ThreadLogsGoBelowTheFolderTheProgramSet)
{
    const ProgramFolderCase& c = GetParam();
    ProgramSettings settings;
    settings.programFolder = c.folder;
    ProgramSettings::Set(settings);
    EXPECT_EQ(MiscUtils::programFolder, c.folder);

    TempDirectory temp;
    // The expected log path lies below this directory, so the variable has to be set before the
    // thread starts.
    ScopedEnvironment dataHome("XDG_DATA_HOME", temp.Path());
    wrote = false;
    CapturedOutput capture;
    ThreadStruct* threadStruct =
        ThreadsManager::GetInstance()->StartThread(WriteOnce, std::uint64_t{7});
    const std::string out = capture.End();
    // Joining first makes sure WriteOnce has finished before wrote and the file are checked.
    Platform::JoinThread(threadStruct->threadHandle);
    const std::int32_t number = threadStruct->threadID;
    ThreadsManager::GetInstance()->RemoveThread(number);

    // The folder begins and ends with a slash, so the three parts can simply be joined.
    const std::string directory = temp.Path() + c.folder + "ThreadsLogs";
    EXPECT_TRUE(wrote);
    // Both cases expect number 0 from the same manager, so a case that left its thread registered
    // could shift the number, and with it the file name, for the next one.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(out, "LogsManager(): Target file location is: " + directory + "/Thread_0.logs\n" +
                       "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    const std::string equals = std::string(83, '=') + " \n";
    EXPECT_EQ(ReadWholeFile(directory + "/Thread_0.logs"),
              std::string(7, '\n') + equals +
                  "================== Thread[0] started. ================== \n" + equals +
                  "program thread\n");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramSettingsTest,
                         testing::Values(ProgramFolderCase{"Client", "/VornWorks/Zentrofa/Client/"},
                                         ProgramFolderCase{"Server",
                                                           "/VornWorks/Zentrofa/Server/"}),
                         [](const testing::TestParamInfo<ProgramFolderCase>& info)
                         { return std::string(info.param.program); });
