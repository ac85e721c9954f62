/*
 * Drives MatchRecorder with made-up packets and a made-up clock, then opens the files it leaves
 * with DemoReader to see that they play. Packets go in through Take, Tick moves time on, and Stop
 * ends a recording before its file is read. The tests cover file names, rotation with its
 * clean-up, names already taken, and a disk that hangs. The last of these replaces the
 * process-wide write call, which has to be put back afterwards.
 */
#include "Replay/MatchRecorder.h"
#include "Net/Packet.h"
#include "Platform/PlatformRecordFile.h"
#include "Replay/DemoCursor.h"
#include "Replay/DemoFormat.h"
#include "Replay/DemoReader.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Also written out as 15077 in the file names the tests expect, so the two must change together.
constexpr std::uint16_t kPort = 15077;
constexpr std::uint64_t kPlayer = 0xABCDEF0012345678u;
constexpr std::uint32_t kEntity = 77;

// Makes the player known to the recorder. A keyframe later repeats it ahead of the player's
// report.
Packet Greeting()
{
    Packet packet;
    packet.Init(kPlayer, MessageType::Hello, "Ada", kEntity);
    packet.GetBody().playerUUID = kPlayer;
    return packet;
}

// A report padded out with a record-sized tail, as big as a moving, firing
// player's.
Packet Report(std::uint32_t number)
{
    Packet packet;
    packet.Init(kPlayer, MessageType::PlayerPosition, "Player position update", kEntity);
    // The rotation test follows these numbers from file to file to show that no report is lost or
    // repeated.
    packet.GetHeader().messageNumber = number;
    packet.GetBody().playerUUID = kPlayer;
    packet.GetBody().position = Vector2<float>(static_cast<float>(number), 1.0f);
    for (std::size_t index = 30; index < 130; ++index)
    {
        // Gives values from 1 to 200, so never a zero byte: report 5 has 36 at index 30. The tail
        // shifts with the number, so neighbouring reports differ all along it.
        packet.GetBody().message[index] = static_cast<char>(1 + (number + index) % 200);
    }
    return packet;
}

DemoHeader Header()
{
    DemoHeader header;
    header.port = kPort;
    header.title = "Test match";
    header.version = "9.9";
    return header;
}

std::vector<std::string> Recordings(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& path : FilesIn(folder))
    {
        names.push_back(std::filesystem::path(path).filename().string());
    }
    return names;
}

std::uint64_t WallMilliseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when the
// next step looks at it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Puts the write seam back however a test ends.
struct RestoredRecordFileCalls
{
    ~RestoredRecordFileCalls() { Platform::SetRecordFileCalls({}); }
};

TEST(MatchRecorder, FileNamesAreUtcWithAnAttemptSuffix)
{
    struct Case
    {
        std::uint64_t startTime;
        std::uint16_t port;
        int attempt;
        const char* name;
    };
    // Milliseconds are cut off, not rounded: a start ending in 199999 is still 23:59:59 of the day
    // before. The first attempt has no suffix and the second adds "-2". The last row falls on a
    // leap day.
    const Case cases[] = {
        {0, 15000, 1, "zentrofa-19700101-000000-15000.zdemo"},
        {1798675200123u, 15000, 1, "zentrofa-20261231-000000-15000.zdemo"},
        {1798675199999u, 7, 2, "zentrofa-20261230-235959-7-2.zdemo"},
        {951827696000u, 65535, 3, "zentrofa-20000229-123456-65535-3.zdemo"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.name, MatchRecorder::FileName(c.startTime, c.port, c.attempt));
    }
}

// A limit reached starts a new file that plays on its own (a keyframe first),
// with nothing lost between the two; the oldest of this port's files go
// beyond the number kept, and nobody else's.
TEST(MatchRecorder, RotatesAtTheLimitAndKeepsTheNewestFiles)
{
    TempDirectory folder;
    const std::string other = "zentrofa-20200101-000000-15078.zdemo";
    // Dated 2020 so that it is older than whatever the recorder writes now, and so the first to
    // go. The file for port 15078 is as old and must survive.
    const std::string oldest = "zentrofa-20200101-000000-15077.zdemo";
    WriteText(folder.Path() + "/" + other, "another port's");
    WriteText(folder.Path() + "/" + oldest, "this port's oldest");
    WriteText(folder.Path() + "/notes.txt", "not a recording");

    RecordSettings settings;
    settings.folder = folder.Path();
    settings.limitBytes = 65536;
    settings.keep = 2;
    std::vector<std::string> kept;
    {
        MatchRecorder recorder(settings, Header());
        std::uint32_t now = 4000000000u; // the relay's clock wraps on the way
        ASSERT_TRUE(recorder.Start(now));
        recorder.Take(now, Greeting());
        // About four files' worth.
        for (std::uint32_t number = 1; number <= 1800; ++number)
        {
            // Ten milliseconds a report, so the 1800 reports span 18 seconds of recorder time.
            now += 10;
            recorder.Take(now, Report(number));
            recorder.Tick(now);
        }
        recorder.Stop();
        std::string reason;
        // A Stop that was asked for leaves no reason behind; a reason here would mean that
        // recording broke off by itself.
        EXPECT_FALSE(recorder.TakeStopReason(reason)) << reason;
    }
    const std::vector<std::string> names = Recordings(folder.Path());
    // Two recordings kept, the other port's file and the notes.
    ASSERT_EQ(4u, names.size());
    EXPECT_EQ("notes.txt", names[0]);
    EXPECT_TRUE(std::find(names.begin(), names.end(), other) != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), oldest) == names.end());

    // The two kept are the last two written: the reports run on from one
    // into the other, and end with the last.
    std::vector<std::string> recordings;
    for (const std::string& name : names)
    {
        if (name != other && name != "notes.txt")
        {
            recordings.push_back(folder.Path() + "/" + name);
        }
    }
    ASSERT_EQ(2u, recordings.size());
    std::vector<std::vector<DemoEvent>> events(2);
    for (std::size_t index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(recordings[index]);
        EXPECT_LE(std::filesystem::file_size(recordings[index]), settings.limitBytes);
        DemoReader reader;
        ASSERT_EQ(DemoReader::Open::Ok, reader.OpenFile(recordings[index])) << reader.Problem();
        EXPECT_EQ(DemoReader::End::Whole, reader.GetEnd());
        EXPECT_EQ("Test match", reader.Header().title);
        ASSERT_FALSE(reader.Chunks().empty());
        // Begun with the player present: the keyframe comes first, at 0.
        EXPECT_EQ(DemoFormat::ChunkKind::Keyframe, reader.Chunks()[0].kind);
        EXPECT_EQ(0u, reader.Chunks()[0].time);
        const std::vector<DemoEvent> opening = reader.ReadChunk(0);
        // The keyframe holds the player's greeting and then the latest report, which is enough to
        // start playing without the file before.
        ASSERT_EQ(2u, opening.size());
        EXPECT_EQ(DemoEvent::Kind::Greeting, opening[0].kind);
        EXPECT_EQ(0u, opening[0].time);
        EXPECT_EQ(DemoEvent::Kind::Report, opening[1].kind);
        DemoCursor cursor(reader);
        DemoEvent event;
        while (cursor.Next(event))
        {
            events[index].push_back(event);
        }
        ASSERT_FALSE(events[index].empty());
        // The cursor's first event comes after the keyframe. If the keyframe repeats report 900,
        // the next event has to be 901.
        EXPECT_EQ(opening[1].packet.GetHeader().messageNumber + 1,
                  events[index].front().packet.GetHeader().messageNumber);
        for (const DemoReader::Chunk& chunk : reader.Chunks())
        {
            EXPECT_LT(chunk.lastTime - chunk.time, MatchRecorder::kChunkMilliseconds);
        }
    }
    // The order of names need not be the order of writing. Two files begun in the same second
    // differ by the "-2" suffix, and "-" sorts before ".", which puts the later file first.
    if (events[0].back().packet.GetHeader().messageNumber >
        events[1].back().packet.GetHeader().messageNumber)
    {
        std::swap(events[0], events[1]);
    }
    EXPECT_EQ(events[0].back().packet.GetHeader().messageNumber + 1,
              events[1].front().packet.GetHeader().messageNumber);
    EXPECT_EQ(1800u, events[1].back().packet.GetHeader().messageNumber);
}

TEST(MatchRecorder, ATakenNameIsNeverOverwritten)
{
    TempDirectory folder;
    // Every name the recorder could pick in the next seconds, taken.
    const std::uint64_t now = WallMilliseconds();
    std::vector<std::string> taken;
    // One second back and thirty ahead, in case the clock moves on before Start picks its name.
    // For -1 the cast wraps, and the unsigned sum wraps back to now - 1000.
    for (int second = -1; second <= 30; ++second)
    {
        taken.push_back(
            MatchRecorder::FileName(now + static_cast<std::uint64_t>(second * 1000), kPort, 1));
        WriteText(folder.Path() + "/" + taken.back(), "taken");
    }
    RecordSettings settings;
    settings.folder = folder.Path();
    // Far more than the 32 files planted here, so the clean-up of old recordings does not delete
    // them.
    settings.keep = 1000;
    {
        MatchRecorder recorder(settings, Header());
        ASSERT_TRUE(recorder.Start(0));
        recorder.Take(5, Greeting());
        recorder.Stop();
    }
    std::size_t ours = 0;
    for (const std::string& name : Recordings(folder.Path()))
    {
        const std::string path = folder.Path() + "/" + name;
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
        {
            EXPECT_EQ("taken", ReadWholeFile(path)) << name;
            continue;
        }
        ++ours;
        // The first attempt's name is taken, so the recorder has to move on to the second.
        EXPECT_NE(std::string::npos, name.find("-15077-2.zdemo")) << name;
        DemoReader reader;
        EXPECT_EQ(DemoReader::Open::Ok, reader.OpenFile(path)) << reader.Problem();
    }
    EXPECT_EQ(1u, ours);
}

// The relay thread hands chunks over and never waits: with the writer stuck
// on the disk, the queue fills and recording stops with its reason, while
// every Take and Tick returns.
TEST(MatchRecorder, AFullQueueStopsRecordingWithoutWaiting)
{
    TempDirectory folder;
    // Declared before the recorder and so destroyed after it: the replaced write, which refers to
    // the locals below, stays in place until the recorder is gone.
    RestoredRecordFileCalls restore;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int writes = 0;
    Platform::RecordFileCalls calls;
    calls.write = [&](Platform::RecordFileHandle file, const void* data, std::size_t size,
                      std::string& problem)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++writes;
            // The header goes through; then the disk hangs.
            if (writes > 1)
            {
                // The wait lets go of the mutex, so the test can set released. Its condition also
                // covers a release that came before the wait began.
                changed.wait(lock, [&] { return released; });
            }
        }
        // The real write runs outside the lock, so what passes through still lands in the file.
        return Platform::SystemRecordFileWrite(file, data, size, problem);
    };
    Platform::SetRecordFileCalls(calls);

    RecordSettings settings;
    settings.folder = folder.Path();
    // Room for a few seconds' chunks.
    MatchRecorder recorder(settings, Header(), 32768);
    ASSERT_TRUE(recorder.Start(0));
    recorder.Take(0, Greeting());
    std::uint32_t now = 0;
    std::string reason;
    // The clock is simulated. The bound of 600000 ends the loop if recording never stops, and the
    // check below then fails instead of hanging.
    while (recorder.IsRecording() && now < 600000)
    {
        now += 16;
        recorder.Take(now, Report(now / 16));
        recorder.Tick(now);
    }
    EXPECT_FALSE(recorder.IsRecording());
    ASSERT_TRUE(recorder.TakeStopReason(reason));
    EXPECT_EQ(0u, reason.find("the disk is too slow, ")) << reason;
    EXPECT_NE(std::string::npos, reason.find(" bytes would wait to be written")) << reason;
    // The reason is handed out once; a second request finds none.
    EXPECT_FALSE(recorder.TakeStopReason(reason));
    // Taking more after the stop does nothing.
    recorder.Take(now + 16, Report(1));
    recorder.Tick(now + 2000);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so that the writer cannot miss it, and before Stop, because a writer
        // still held could not finish its file.
        released = true;
    }
    changed.notify_all();
    recorder.Stop();
    // What the writer had in hand reads whole.
    const std::vector<std::string> names = Recordings(folder.Path());
    ASSERT_EQ(1u, names.size());
    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenFile(folder.Path() + "/" + names[0]));
    EXPECT_EQ(DemoReader::End::Whole, reader.GetEnd()) << reader.Problem();
    EXPECT_GE(reader.Chunks().size(), 2u);
    // The header, the write that was held, and at least one more after the release.
    EXPECT_GE(writes, 3);
}
} // namespace
