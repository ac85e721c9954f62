/*
 * Registers worker threads in a map keyed by number, giving each a log file named after that
 * number before its routine starts. One mutex guards the map: starting, looking up and removing
 * all take it, so a removal waits for a start in progress. Records passed to RemoveThread are
 * deleted together with their log manager.
 */
#include "Logs/ThreadsManager.h"

#include "Logs/LogsManager.h"

#include <string>
#include <vector>

namespace
{
const std::string kEqualsLine = std::string(83, '=') + " \n";
} // namespace

ThreadsManager* ThreadsManager::GetInstance()
{
    static ThreadsManager instance;
    return &instance;
}

ThreadStruct* ThreadsManager::StartThread(Platform::ThreadRoutine routine, std::uint64_t parameter)
{
    ThreadStruct* threadStruct = new ThreadStruct();
    threadStruct->parameter = parameter;
    StartThread(routine, threadStruct);
    return threadStruct;
}

void ThreadsManager::StartThread(Platform::ThreadRoutine routine, ThreadStruct* threadStruct)
{
    std::lock_guard<std::mutex> lock(threadsMutex);

    // The count of registered threads, unless a removal left that number in
    // use: two live threads must never share a number or a log file.
    std::int32_t threadNumber = static_cast<std::int32_t>(threads.size());
    // With 0 and 2 registered after 1 was removed, the size is 2, which is taken, so the new
    // thread gets 3.
    while (threads.count(threadNumber) != 0)
    {
        ++threadNumber;
    }

    threadStruct->logsManager =
        new LogsManager("Thread_" + std::to_string(threadNumber) + ".logs", "ThreadsLogs");
    threadStruct->logsManager->CreateDir();

    threadStruct->logsManager->StartWith({"\n\n\n\n\n\n\n", kEqualsLine,
                                          "================== Thread[" +
                                              std::to_string(threadNumber) +
                                              "] started. ================== \n",
                                          kEqualsLine});

    // The routine may read its record as soon as it runs, so the log and the number are set before
    // the start.
    threadStruct->threadID = threadNumber;
    threadStruct->threadHandle = Platform::StartThread(routine, threadStruct);
    threads.insert({threadNumber, threadStruct});
}

Platform::ThreadHandle ThreadsManager::GetThreadHandle(std::uint8_t threadID)
{
    std::lock_guard<std::mutex> lock(threadsMutex);
    return threads.at(threadID)->threadHandle;
}

void ThreadsManager::RemoveThread(std::int32_t threadID)
{
    std::lock_guard<std::mutex> lock(threadsMutex);
    // An unknown number throws here, before anything is deleted.
    ThreadStruct* threadStruct = threads.at(threadID);
    delete threadStruct;
    threads.erase(threadID);
}
