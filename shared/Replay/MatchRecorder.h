#pragma once

#include "Platform/PlatformRecordFile.h"
#include "Platform/PlatformThread.h"
#include "Replay/DemoChunkWriter.h"
#include "Replay/DemoHeader.h"
#include "Replay/DemoKeyframeBuilder.h"
#include "Replay/RecordSettings.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class Packet;

// Records what a relay sees. The relay thread hands it every greeting,
// accepted report and leave; it gathers them into chunks of at most a second
// and a keyframe every 5 s, and hands each chunk's bytes to a writer thread
// of its own through a bounded queue. The relay thread never waits on the
// disk: when the queue is full, or the disk refuses, recording stops and the
// match goes on.
class MatchRecorder
{
public:
    // What may wait for the disk: far more than a second of a full server.
    static constexpr std::size_t kQueueLimit = 64u * 1024u * 1024u;
    static constexpr std::uint32_t kChunkMilliseconds = 1000;
    static constexpr std::uint32_t kKeyframeMilliseconds = 5000;
    // Times in a file count on 32 bits from its start; a file is closed
    // well before they could wrap.
    static constexpr std::uint32_t kLongestFileMilliseconds = 20u * 24u * 3600u * 1000u;

    // header gives the title, arena, port and version; the start time is
    // set for each file.
    MatchRecorder(RecordSettings settings, DemoHeader header, std::size_t queueLimit = kQueueLimit);
    // Stops: writes what is held, then waits for the writer.
    ~MatchRecorder();
    MatchRecorder(const MatchRecorder&) = delete;
    MatchRecorder& operator=(const MatchRecorder&) = delete;

    // Everything below is for the relay thread. now is its millisecond
    // clock (Platform::GetMilliseconds).
    // Starts the writer thread and the first file. False, with the reason
    // TakeStopReason gives, when no thread could be started.
    bool Start(std::uint32_t now);
    // A greeting as relayed, an accepted report before its copies are
    // stamped (token wiped), or a leave as told; anything else is ignored.
    void Take(std::uint32_t now, const Packet& packet);
    // After every wake-up: writes a chunk that is a second old, a keyframe
    // when one is due.
    void Tick(std::uint32_t now);
    // Writes what is held and lets the writer finish its queue.
    void Stop();

    bool IsRecording() const { return recording; }
    // Once recording has stopped for a reason: true once, with the reason.
    bool TakeStopReason(std::string& reason);

    // The name of the file begun at startTime (milliseconds since 1970,
    // UTC), with the suffix for the attempt'th try (1: none, then -2, -3...).
    static std::string FileName(std::uint64_t startTime, std::uint16_t port, int attempt);

private:
    struct Item
    {
        // Begins a new file, named after its start time; bytes start with
        // the file's header.
        bool newFile = false;
        std::uint64_t startTime = 0;
        std::vector<unsigned char> bytes;
    };

    static void WriterLoop(void* self);
    void Write();
    // Writer thread: false, with a reason, when the file cannot be begun.
    bool BeginFile(const Item& item, std::string& reason);
    void RemoveOldFiles();

    // Relay thread.
    void Begin(std::uint32_t now);
    void FlushChunk();
    void Push(Item item);
    void StopWith(const std::string& reason);
    std::uint32_t Since(std::uint32_t now) const { return now - fileStart; }

    const RecordSettings settings;
    // Read by the writer thread, while the relay thread sets each file's
    // start time in header.
    const std::uint16_t port;
    DemoHeader header;
    const std::size_t queueLimit;

    // Relay thread only.
    bool recording = false;
    bool stopReported = false;
    std::uint32_t fileStart = 0;
    std::uint64_t fileBytes = 0;
    // Bytes of the file's header and opening keyframe: a file always
    // holds more than these, whatever the limit.
    std::uint64_t openingBytes = 0;
    std::uint32_t nextKeyframe = 0;
    bool changedSinceKeyframe = false;
    DemoChunkWriter chunk;
    DemoKeyframeBuilder keyframes;
    // One entry's bytes, kept so that taking a report allocates nothing.
    std::vector<unsigned char> entryBytes;
    std::string ownReason;

    // Shared between the two threads, under queueMutex, which neither holds
    // while it writes: the queue, its size, and how the writer ended.
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<Item> queue;
    std::size_t queuedBytes = 0;
    bool stopping = false;
    bool writerFailed = false;
    std::string writerReason;

    // Writer thread only.
    Platform::RecordFileHandle file = nullptr;
    std::string filePath;
    Platform::ThreadHandle writer = nullptr;
};
