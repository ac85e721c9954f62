/*
 * Runs real threads through ThreadsManager and checks their numbers, handles, log files and
 * console output. Most tests start threads on WriteThenWait, which logs one line, raises a shared
 * count and then blocks until released, so the test can look at registry and files while the
 * threads are still alive. The registry is a singleton that outlives each test, so the fixture
 * must release, join and unregister whatever it started. Threads on RemoveSelf instead leave the
 * registry on their own and hand their handle back for joining.
 */
#include "Logs/ThreadsManager.h"

#include "CapturedOutput.h"
#include "Logs/LogsManager.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::string kEqualsLine = std::string(83, '=') + " \n";
// Written out in full as a check on the text itself, apart from the one Banner assembles.
constexpr char kThreadZeroLine[] = "================== Thread[0] started. ================== ";
// The size of the array includes the terminating zero, hence the minus one.
static_assert(sizeof(kThreadZeroLine) - 1 == 57, "the thread line is 57 characters");

std::string Banner(int number)
{
    return std::string(7, '\n') + kEqualsLine + "================== Thread[" +
           std::to_string(number) + "] started. ================== \n" + kEqualsLine;
}

// What the test threads share with the test. Each thread writes one line
// into its own log, says so, and ends once the test lets it.
struct Rendezvous
{
    // Guards both written and released.
    std::mutex mutex;
    std::condition_variable changed;
    // Counts lines over the whole test and is not reset when a thread ends, so a second run waits
    // for 2, not 1.
    int written = 0;
    bool released = false;

    // Gives up after ten seconds and returns false, so a thread that never writes fails the test
    // instead of hanging it.
    bool WaitForWritten(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return written >= count; });
    }

    // Stays in force once called: a thread started later finds released set and ends without
    // blocking. All waiters are woken because the test and the threads wait on the same condition
    // variable for different things.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Carries the pointer in the integer parameter of a thread record; the routines cast it back
// through the same types.
std::uint64_t ToParameter(Rendezvous* rendezvous)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(rendezvous));
}

void WriteThenWait(void* argument)
{
    ThreadStruct* threadStruct = static_cast<ThreadStruct*>(argument);
    Rendezvous* rendezvous =
        reinterpret_cast<Rendezvous*>(static_cast<std::uintptr_t>(threadStruct->parameter));
    // Must come before the count is raised, since a test reads the log file as soon as
    // WaitForWritten succeeds.
    threadStruct->logsManager->Write(
        "Thread[" + std::to_string(threadStruct->threadID) + "] says hello\n", true);

    std::unique_lock<std::mutex> lock(rendezvous->mutex);
    ++rendezvous->written;
    rendezvous->changed.notify_all();
    rendezvous->changed.wait(lock, [&] { return rendezvous->released; });
}

// A routine that ends at once and takes itself out of the registry, as the
// receive loops do when they stop.
struct SelfRemoval
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Platform::ThreadHandle handle = nullptr;
};

void RemoveSelf(void* argument)
{
    ThreadStruct* threadStruct = static_cast<ThreadStruct*>(argument);
    SelfRemoval* state =
        reinterpret_cast<SelfRemoval*>(static_cast<std::uintptr_t>(threadStruct->parameter));
    // Number and handle are taken before the removal, because the lookup by number throws
    // afterwards.
    const std::int32_t number = threadStruct->threadID;
    ThreadsManager* manager = ThreadsManager::GetInstance();
    const Platform::ThreadHandle handle =
        manager->GetThreadHandle(static_cast<std::uint8_t>(number));
    manager->RemoveThread(number);

    // The state lives on the test's stack. Setting done and notifying under the lock means the
    // test cannot go on until this thread has let go of the mutex.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->handle = handle;
    state->done = true;
    state->changed.notify_all();
}
} // namespace

class ThreadsManagerTest : public testing::Test
{
protected:
    // Points the data directory at a temporary one, so the log files land there and each test
    // begins without any.
    ThreadsManagerTest() : dataHome("XDG_DATA_HOME", temp.Path())
    {
        directory = temp.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs";
    }

    // Every thread a test starts is let go, joined and unregistered, so that
    // the next test finds the registry empty and numbering starts at 0.
    ~ThreadsManagerTest() override
    {
        // Has to precede the joins, or a thread still waiting for its release would block them for
        // good.
        rendezvous.Release();
        for (ThreadStruct* threadStruct : started)
        {
            Platform::JoinThread(threadStruct->threadHandle);
            Unregister(threadStruct->threadID);
        }
    }

    // A record the registry lost (two threads given one number) is a
    // failure of the test, not a reason to abort the whole run.
    static void Unregister(std::int32_t threadID)
    {
        // The exception is caught here because this also runs from the destructor, where one that
        // escaped would end the process.
        try
        {
            ThreadsManager::GetInstance()->RemoveThread(threadID);
        }
        catch (const std::out_of_range&)
        {
            ADD_FAILURE() << "thread " << threadID << " was not registered";
        }
    }

    ThreadStruct* Start()
    {
        ThreadStruct* threadStruct =
            ThreadsManager::GetInstance()->StartThread(WriteThenWait, ToParameter(&rendezvous));
        // Puts the thread on the list the destructor cleans up, even if an assertion leaves the
        // test early.
        started.push_back(threadStruct);
        return threadStruct;
    }

    // Ends one thread before the fixture does. Release must have been called first, or the join
    // does not return.
    void Finish(ThreadStruct* threadStruct)
    {
        for (auto it = started.begin(); it != started.end(); ++it)
        {
            if (*it == threadStruct)
            {
                // Taken off the list so that the destructor does not join and unregister it a
                // second time. The erase invalidates the iterator, hence the break.
                started.erase(it);
                break;
            }
        }
        Platform::JoinThread(threadStruct->threadHandle);
        Unregister(threadStruct->threadID);
    }

    std::string LogPath(int number) const
    {
        return directory + "/Thread_" + std::to_string(number) + ".logs";
    }

    // Must stay ahead of dataHome, whose initialiser uses its path.
    TempDirectory temp;
    ScopedEnvironment dataHome;
    std::string directory;
    Rendezvous rendezvous;
    std::vector<ThreadStruct*> started;
};

TEST_F(ThreadsManagerTest, ThreeThreadsAreNumberedFromZeroEachWithItsOwnFile)
{
    CapturedOutput outCapture;
    CapturedOutput errCapture(CapturedOutput::Stream::Error);
    ThreadStruct* first = Start();
    ThreadStruct* second = Start();
    ThreadStruct* third = Start();
    const std::string out = outCapture.End();
    const std::string err = errCapture.End();

    ASSERT_TRUE(rendezvous.WaitForWritten(3));
    const ThreadStruct* records[] = {first, second, third};
    for (int number = 0; number < 3; ++number)
    {
        SCOPED_TRACE(number);
        const ThreadStruct* record = records[number];
        EXPECT_EQ(record->threadID, number);
        EXPECT_EQ(record->parameter, ToParameter(&rendezvous));
        ASSERT_NE(record->threadHandle, nullptr);
        EXPECT_EQ(ThreadsManager::GetInstance()->GetThreadHandle(static_cast<std::uint8_t>(number)),
                  record->threadHandle);
        EXPECT_EQ(record->logsManager->GetFilePath(), LogPath(number));
        EXPECT_EQ(ReadWholeFile(LogPath(number)),
                  Banner(number) + "Thread[" + std::to_string(number) + "] says hello\n");
    }

    // The first start creates the directory and the other two find it there, so the message is
    // expected twice on the error stream.
    const std::string exists = "LogsManager(CreateDir): The directory \"" + directory +
                               "\" already exists or cannot be created.\n";
    EXPECT_EQ(out, "LogsManager(): Target file location is: " + LogPath(0) + "\n" +
                       "LogsManager(CreateDir): The directory \"" + directory + "\" is created.\n" +
                       "LogsManager(): Target file location is: " + LogPath(1) + "\n" +
                       "LogsManager(): Target file location is: " + LogPath(2) + "\n");
    EXPECT_EQ(err, exists + exists);
}

TEST_F(ThreadsManagerTest, BannerIsByteForByte)
{
    CapturedOutput out;
    Start();
    out.End();
    ASSERT_TRUE(rendezvous.WaitForWritten(1));

    // Spells the banner out instead of calling Banner, so a mistake in that helper cannot hide one
    // in the log.
    const std::string expected = std::string("\n\n\n\n\n\n\n") + std::string(83, '=') + " \n" +
                                 kThreadZeroLine + "\n" + std::string(83, '=') + " \n" +
                                 "Thread[0] says hello\n";
    EXPECT_EQ(ReadWholeFile(LogPath(0)), expected);
}

TEST_F(ThreadsManagerTest, EachStartAppendsAnotherBanner)
{
    CapturedOutput firstOut;
    ThreadStruct* firstRun = Start();
    firstOut.End();
    ASSERT_TRUE(rendezvous.WaitForWritten(1));
    rendezvous.Release();
    Finish(firstRun);

    CapturedOutput secondOut;
    CapturedOutput secondErr(CapturedOutput::Stream::Error);
    ThreadStruct* secondRun = Start();
    secondOut.End();
    const std::string err = secondErr.End();
    ASSERT_TRUE(rendezvous.WaitForWritten(2));

    // The first run was unregistered, so the number 0 is free again and the second run writes to
    // the same file.
    EXPECT_EQ(secondRun->threadID, 0);
    EXPECT_EQ(err, "LogsManager(CreateDir): The directory \"" + directory +
                       "\" already exists or cannot be created.\n");
    EXPECT_EQ(ReadWholeFile(LogPath(0)),
              Banner(0) + "Thread[0] says hello\n" + Banner(0) + "Thread[0] says hello\n");
}

TEST_F(ThreadsManagerTest, CallersRecordKeepsItsParameter)
{
    ThreadStruct* record = new ThreadStruct();
    record->parameter = ToParameter(&rendezvous);
    CapturedOutput out;
    ThreadsManager::GetInstance()->StartThread(WriteThenWait, record);
    out.End();
    // This overload is given a record the test made, so it is added by hand for the destructor to
    // join and unregister.
    started.push_back(record);

    ASSERT_TRUE(rendezvous.WaitForWritten(1));
    EXPECT_EQ(record->threadID, 0);
    EXPECT_EQ(record->parameter, ToParameter(&rendezvous));
    ASSERT_NE(record->logsManager, nullptr);
    EXPECT_EQ(ReadWholeFile(LogPath(0)), Banner(0) + "Thread[0] says hello\n");
}

TEST_F(ThreadsManagerTest, UnknownNumbersThrowAndLeaveTheRegistryAlone)
{
    CapturedOutput out;
    ThreadStruct* record = Start();
    out.End();

    ThreadsManager* manager = ThreadsManager::GetInstance();
    EXPECT_THROW(manager->GetThreadHandle(1), std::out_of_range);
    // 255 is the largest number the lookup's one-byte parameter can hold.
    EXPECT_THROW(manager->GetThreadHandle(255), std::out_of_range);
    EXPECT_THROW(manager->RemoveThread(1), std::out_of_range);
    EXPECT_THROW(manager->RemoveThread(-1), std::out_of_range);
    EXPECT_EQ(manager->GetThreadHandle(0), record->threadHandle);
}

TEST_F(ThreadsManagerTest, NumbersStayUniqueAfterARemoval)
{
    CapturedOutput firstOut;
    ThreadStruct* zero = Start();
    ThreadStruct* one = Start();
    firstOut.End();
    ASSERT_TRUE(rendezvous.WaitForWritten(2));
    ASSERT_EQ(one->threadID, 1);

    // Thread 0 goes; counting the registered threads alone would hand out 1
    // again, a number still in use.
    rendezvous.Release();
    Finish(zero);
    CapturedOutput secondOut;
    ThreadStruct* next = Start();
    secondOut.End();
    // Two lines from the first threads and one from the new thread make three. Thread 1 has been
    // released too, but stays registered until the fixture removes it.
    ASSERT_TRUE(rendezvous.WaitForWritten(3));

    EXPECT_EQ(next->threadID, 2);
    EXPECT_EQ(ThreadsManager::GetInstance()->GetThreadHandle(1), one->threadHandle);
    EXPECT_EQ(ThreadsManager::GetInstance()->GetThreadHandle(2), next->threadHandle);
    EXPECT_EQ(ReadWholeFile(LogPath(1)), Banner(1) + "Thread[1] says hello\n");
    EXPECT_EQ(ReadWholeFile(LogPath(2)), Banner(2) + "Thread[2] says hello\n");
}

TEST_F(ThreadsManagerTest, RoutineThatEndsAtOnceCanRemoveItself)
{
    // Repeated so that the new thread often reaches the registry while the
    // starting thread is still filling in its record.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // Not added to the started list, since the routine unregisters itself and the join is done
        // below.
        SelfRemoval state;
        CapturedOutput out;
        CapturedOutput err(CapturedOutput::Stream::Error);
        ThreadsManager::GetInstance()->StartThread(
            RemoveSelf, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&state)));
        out.End();
        err.End();

        std::unique_lock<std::mutex> lock(state.mutex);
        ASSERT_TRUE(
            state.changed.wait_for(lock, std::chrono::seconds(10), [&] { return state.done; }));
        ASSERT_NE(state.handle, nullptr);
        // Joining with the lock held cannot deadlock: done was seen under this mutex, so the
        // thread has already released it. The join also keeps state alive until the thread has
        // finished with it.
        Platform::JoinThread(state.handle);
        EXPECT_THROW(ThreadsManager::GetInstance()->GetThreadHandle(0), std::out_of_range);
    }
    EXPECT_TRUE(fs::exists(LogPath(0)));
}
