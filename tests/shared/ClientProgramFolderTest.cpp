/*
 * Starts one client thread through ThreadsManager, lets it write a single log line, then checks
 * the console output and the log file left under a temporary data folder.
 */
#include "MiscUtils.h"
#include "ThreadsManager.h"

#include "LogsManager.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace
{
std::atomic<bool> wrote{false};

void WriteOnce(void* argument)
{
    ThreadStruct* threadStruct = static_cast<ThreadStruct*>(argument);
    threadStruct->logsManager->Write("client thread\n", true);
    // Set only after Write returns, so the test, which reads it after the join, knows the thread
    // got past its write.
    wrote = true;
}
} // namespace

TEST(ClientProgramFolderTest, ClientLogsGoBelowItsOwnFolder)
{
    EXPECT_EQ(MiscUtils::programFolder, "/VornWorks/Zentrofa/Client/");

    TempDirectory temp;
    // Must come before StartThread, as the paths expected below begin at this folder.
    ScopedEnvironment dataHome("XDG_DATA_HOME", temp.Path());
    testing::internal::CaptureStdout();
    ThreadStruct* threadStruct =
        ThreadsManager::GetInstance()->StartThread(WriteOnce, std::uint64_t{7});
    const std::string out = testing::internal::GetCapturedStdout();
    Platform::JoinThread(threadStruct->threadHandle);
    // Copied out before RemoveThread, so threadStruct is not read after it.
    const std::int32_t number = threadStruct->threadID;
    ThreadsManager::GetInstance()->RemoveThread(number);

    const std::string directory = temp.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs";
    EXPECT_TRUE(wrote);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(out, "LogsManager(): Target file location is: " + directory + "/Thread_0.logs\n" +
                       "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n");
    const std::string equals = std::string(83, '=') + " \n";
    EXPECT_EQ(ReadWholeFile(directory + "/Thread_0.logs"),
              std::string(7, '\n') + equals +
                  "================== Thread[0] started. ================== \n" + equals +
                  "client thread\n");
}
