/*
 * Checks the recording format by writing it and reading it back, in memory and through files.
 * Helper functions build packets and a whole match with two players, keeping both the list of
 * events put in and the bytes that came out. Some tests open those bytes with DemoReader, or step
 * through them with DemoCursor, and compare against that list. Others cut or alter the bytes and
 * check how far the reader still gets and what it says. The packets and times are fixed, so the
 * expected times, indexes and counts follow from the arithmetic in MakeMatch.
 */
#include "Replay/DemoFormat.h"
#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/ReportExtension.h"
#include "RecordingEvents.h"
#include "Replay/DemoChunkWriter.h"
#include "Replay/DemoCursor.h"
#include "Replay/DemoHeader.h"
#include "Replay/DemoKeyframeBuilder.h"
#include "Replay/DemoReader.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kAda = 0x1111222233334444u;
constexpr std::uint64_t kBob = 0x5555666677778888u;
constexpr std::uint32_t kAdaEntity = 101;
constexpr std::uint32_t kBobEntity = 202;

// The id goes both into the header and into the body's playerUUID; an empty name is allowed and is
// what Bob uses.
Packet Greeting(std::uint64_t id, std::uint32_t entity, const std::string& name)
{
    Packet packet;
    packet.Init(id, MessageType::Hello, PlayerName::ToGreeting(name).c_str(), entity);
    packet.GetBody().playerUUID = id;
    return packet;
}

Packet Leave(std::uint64_t id, std::uint32_t entity)
{
    Packet packet;
    // The first argument is 0, unlike in Greeting and Report, so the player's id stands only in
    // playerUUID.
    packet.Init(0, MessageType::Disconnect, "disconnect", entity);
    packet.GetBody().playerUUID = id;
    return packet;
}

// A report with motion, a shot and, when rows are given, a slice of the
// sender's hits table starting at sliceStart.
Packet Report(std::uint64_t id, std::uint32_t entity, std::uint32_t number, float x,
              std::uint16_t tableSize = 0, std::uint16_t sliceStart = 0, std::size_t rows = 0)
{
    Packet packet;
    packet.Init(id, MessageType::PlayerPosition, "Player position update", entity);
    packet.GetHeader().messageNumber = number;
    packet.GetBody().position = Vector2<float>(x, -x / 2.0f);
    packet.GetBody().playerUUID = id;
    ReportExtension extension;
    extension.hasMotion = true;
    extension.sendTime = number * 16;
    extension.velocity = Vector2<float>(200.0f, 0.0f);
    extension.hasShots = true;
    ShotReport shot;
    shot.id = number;
    // Needs the position set above, as the shot starts where the player stands.
    shot.spawn = packet.GetBody().position;
    shot.direction = Vector2<float>(1.0f, 0.0f);
    shot.fireTime = number * 16;
    extension.shots.push_back(shot);
    if (rows > 0)
    {
        extension.hasHits = true;
        extension.hitTableSize = tableSize;
        extension.hitSliceStart = sliceStart;
        for (std::size_t row = 0; row < rows; ++row)
        {
            // Ids follow the row's place in the full table and the second value is the report
            // number: a slice of 4 rows from 16 in report 2 gives ids 1016 to 1019, each with 2.
            // The same row sent again keeps its id.
            extension.hitSlice.push_back({1000 + sliceStart + row, number});
        }
    }
    EXPECT_TRUE(extension.WriteTo(packet));
    return packet;
}

// One event as it was put in; its place in SampleMatch::events is the order the reader is expected
// to give back.
struct Recorded
{
    std::uint32_t time;
    Packet packet;
};

// Returns equal values on each call, so tests use it for the bytes, for the expected fields and
// for the header's encoded size.
DemoHeader SampleHeader()
{
    DemoHeader header;
    header.startTime = 1798675200123u;
    header.port = 15000;
    header.arenaWidth = 3000;
    header.arenaHeight = 2000;
    header.title = "Friday night \xC3\xA9t\xC3\xA9";
    header.version = "1.4.0";
    return header;
}

// A match as the Server writes it: chunks of a second, a keyframe every
// five, the keyframe after the events chunk it follows.
struct SampleMatch
{
    std::vector<Recorded> events;
    std::vector<unsigned char> bytes;
    // Where each chunk ends in bytes, in order.
    std::vector<std::size_t> chunkEnds;
};

// Lists the events first, in rising time, then writes them out second by second. The same seconds
// value gives the same match, and chunkEnds grows along with bytes, each entry the size right
// after a chunk was added.
SampleMatch MakeMatch(std::uint32_t seconds)
{
    SampleMatch match;
    match.bytes = SampleHeader().Encode();
    match.events.push_back({0, Greeting(kAda, kAdaEntity, "Ada")});
    match.events.push_back({40, Greeting(kBob, kBobEntity, "")});
    // Bob leaves two thirds of the way in.
    const std::uint32_t leaves = seconds * 2000 / 3 + 10;
    // With 12 seconds, leaves is 12 * 2000 / 3 + 10 = 8010: both players report from 50 to 8000,
    // 160 steps, and from 8050 on only Ada does.
    bool left = false;
    std::uint32_t number = 1;
    for (std::uint32_t time = 50; time < seconds * 1000; time += 50, ++number)
    {
        if (!left && time > leaves)
        {
            // Stamped with leaves, not time, and inserted before this step's report, so the list
            // stays in time order: 8003, 8010, 8050.
            match.events.push_back({leaves, Leave(kBob, kBobEntity)});
            left = true;
        }
        match.events.push_back({time, Report(kAda, kAdaEntity, number, static_cast<float>(time))});
        if (!left)
        {
            // Three milliseconds after Ada's, so no two events share a time. The one-row table
            // fits in each report, so Bob's newest report alone carries his whole table.
            match.events.push_back(
                {time + 3, Report(kBob, kBobEntity, number, -static_cast<float>(time), 1, 0, 1)});
        }
    }

    DemoChunkWriter chunk;
    // Lives across all chunks and sees each event, since a keyframe sums up what came before it,
    // not just the last second.
    DemoKeyframeBuilder keyframes;
    std::uint32_t second = 1;
    auto flush = [&](std::uint32_t until)
    {
        if (!chunk.Empty())
        {
            // Finish appends to match.bytes and leaves the writer empty for the next second, so
            // the size just after it is the chunk's end.
            chunk.Finish(DemoFormat::ChunkKind::Events, chunk.FirstTime(), match.bytes);
            match.chunkEnds.push_back(match.bytes.size());
        }
        // True at 5000 and 10000 in a 12-second match, giving 12 events chunks and 2 keyframes.
        if (until % 5000 == 0)
        {
            keyframes.Build(until, match.bytes);
            match.chunkEnds.push_back(match.bytes.size());
        }
    };
    for (const Recorded& event : match.events)
    {
        // Runs before the event is added, so an event at exactly 5000 first closes the chunk
        // ending with 4953 and has the keyframe built without it, then opens the next chunk. A
        // loop, not a single test, so a gap of several seconds still passes each boundary.
        while (event.time >= second * 1000)
        {
            flush(second * 1000);
            ++second;
        }
        EXPECT_TRUE(chunk.Add(event.time, event.packet));
        keyframes.Take(event.time, event.packet);
    }
    flush(second * 1000);
    return match;
}

void ExpectSamePacket(const Packet& expected, const Packet& actual)
{
    EXPECT_EQ(expected.GetHeader().clientID, actual.GetHeader().clientID);
    EXPECT_EQ(expected.GetHeader().messageType, actual.GetHeader().messageType);
    EXPECT_EQ(expected.GetHeader().messageNumber, actual.GetHeader().messageNumber);
    EXPECT_EQ(expected.GetBody().position.x, actual.GetBody().position.x);
    EXPECT_EQ(expected.GetBody().position.y, actual.GetBody().position.y);
    EXPECT_EQ(expected.GetBody().playerUUID, actual.GetBody().playerUUID);
    EXPECT_EQ(expected.GetBody().entityID, actual.GetBody().entityID);
    // Compares the full buffer, bytes after the text included, not just the string.
    EXPECT_EQ(0, std::memcmp(expected.GetBody().message, actual.GetBody().message,
                             PacketBody::kMessageSize));
    // Stamped, so a client's check on receipt takes it.
    Packet copy;
    copy.CopyFrom(actual.Bytes(), Packet::kWireSize);
    std::uint64_t received = 0;
    EXPECT_TRUE(copy.VerifyChecksum(received));
}

TEST(DemoFormat, WrittenMatchReadsBackWholeFromAFile)
{
    const SampleMatch match = MakeMatch(12);
    TempDirectory folder;
    const std::string path = folder.Path() + "/match.zdemo";
    {
        // The inner scope closes the stream, so the bytes are written out before the reader opens
        // the file.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(match.bytes.data()),
                   static_cast<std::streamsize>(match.bytes.size()));
    }
    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenFile(path)) << reader.Problem();
    EXPECT_EQ(DemoReader::End::Whole, reader.GetEnd());
    EXPECT_EQ("", reader.Problem());
    EXPECT_EQ(match.bytes.size(), reader.GoodSize());
    const DemoHeader expected = SampleHeader();
    EXPECT_EQ(expected.startTime, reader.Header().startTime);
    EXPECT_EQ(expected.port, reader.Header().port);
    EXPECT_EQ(expected.arenaWidth, reader.Header().arenaWidth);
    EXPECT_EQ(expected.arenaHeight, reader.Header().arenaHeight);
    EXPECT_EQ(expected.title, reader.Header().title);
    EXPECT_EQ(expected.version, reader.Header().version);
    EXPECT_EQ(match.chunkEnds.size(), reader.Chunks().size());
    // The time of the last event, Ada's report at 11950, not the full 12 seconds.
    EXPECT_EQ(11950u, reader.Length());

    const std::vector<DemoEvent> events = AllEvents(reader);
    // Equal counts also show that AllEvents leaves out the packets repeated in keyframes.
    ASSERT_EQ(match.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(match.events[i].time, events[i].time);
        ExpectSamePacket(match.events[i].packet, events[i].packet);
    }
    EXPECT_EQ(DemoEvent::Kind::Greeting, events[0].kind);
    EXPECT_EQ("Ada", PlayerName::FromGreeting(events[0].packet.GetBody().MessageText()));
    EXPECT_EQ(DemoEvent::Kind::Report, events[2].kind);
    // Two greetings and 160 pairs of reports come before Bob's leave, so it stands at index 322.
    EXPECT_EQ(DemoEvent::Kind::Leave, events[2 + 2 * 160].kind);
    EXPECT_EQ(8010u, events[2 + 2 * 160].time);
    EXPECT_EQ(kBob, events[2 + 2 * 160].packet.GetBody().playerUUID);
}

TEST(DemoFormat, SeekStartsFromTheLatestKeyframeWithThePlayersThenPresent)
{
    const SampleMatch match = MakeMatch(12);
    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenBytes(match.bytes));
    DemoCursor cursor(reader);
    std::vector<DemoEvent> state;

    // Before the first keyframe: from the start, nothing to set up.
    cursor.SeekTo(4999, state);
    EXPECT_TRUE(state.empty());
    ASSERT_NE(nullptr, cursor.Peek());
    EXPECT_EQ(0u, cursor.Peek()->time);

    cursor.SeekTo(7300, state);
    // Each player's greeting, then its newest report, as they stood at 5 s.
    ASSERT_EQ(4u, state.size());
    EXPECT_EQ(DemoEvent::Kind::Greeting, state[0].kind);
    EXPECT_EQ(kAda, state[0].packet.GetBody().playerUUID);
    EXPECT_EQ(DemoEvent::Kind::Report, state[1].kind);
    EXPECT_EQ(4950u, state[1].time);
    EXPECT_EQ(4950.0f, state[1].packet.GetBody().position.x);
    EXPECT_EQ(kBob, state[2].packet.GetBody().playerUUID);
    EXPECT_EQ(4953u, state[3].time);
    // And the cursor goes on with the first event after that keyframe.
    ASSERT_NE(nullptr, cursor.Peek());
    // SeekTo stops at the keyframe and does not skip ahead: the events from 5000 to 7300 are left
    // for the caller to play.
    EXPECT_EQ(5000u, cursor.Peek()->time);

    // After Bob left, the keyframe holds Ada alone.
    cursor.SeekTo(60000, state);
    EXPECT_EQ(10000u, reader.Chunks()[reader.KeyframeAtOrBefore(60000)].time);
    ASSERT_EQ(2u, state.size());
    EXPECT_EQ(kAda, state[1].packet.GetHeader().clientID);
    ASSERT_NE(nullptr, cursor.Peek());
    EXPECT_EQ(10000u, cursor.Peek()->time);
    DemoEvent event;
    std::size_t after = 0;
    while (cursor.Next(event))
    {
        ++after;
    }
    // Ada's reports from 10000 to 11950 in steps of 50: 40 events.
    EXPECT_EQ(40u, after);
    EXPECT_EQ(11950u, event.time);
    EXPECT_EQ(nullptr, cursor.Peek());
}

// The builder must keep as many reports as it takes to cover the table: report 3 replaces report
// 1, which had the same rows, while report 2 stays as the only one with rows 16 to 19.
TEST(DemoFormat, KeyframeKeepsEveryRowOfAHitsTableSentInSlices)
{
    DemoKeyframeBuilder builder;
    builder.Take(0, Greeting(kAda, kAdaEntity, "Ada"));
    // A table of 20 rows: rows 0-15 in one report, 16-19 in the next, then
    // rows 0-15 again.
    builder.Take(10, Report(kAda, kAdaEntity, 1, 1.0f, 20, 0, 16));
    builder.Take(20, Report(kAda, kAdaEntity, 2, 2.0f, 20, 16, 4));
    builder.Take(30, Report(kAda, kAdaEntity, 3, 3.0f, 20, 0, 16));
    std::vector<unsigned char> bytes = SampleHeader().Encode();
    builder.Build(40, bytes);

    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenBytes(bytes));
    ASSERT_EQ(1u, reader.Chunks().size());
    EXPECT_EQ(40u, reader.Chunks()[0].time);
    const std::vector<DemoEvent> state = reader.ReadChunk(reader.KeyframeAtOrBefore(40));
    ASSERT_EQ(3u, state.size());
    EXPECT_EQ(DemoEvent::Kind::Greeting, state[0].kind);
    EXPECT_EQ(2u, state[1].packet.GetHeader().messageNumber);
    EXPECT_EQ(3u, state[2].packet.GetHeader().messageNumber);

    // The table shrinks to 10 rows: its old tail is gone from the keyframe.
    builder.Take(50, Report(kAda, kAdaEntity, 4, 4.0f, 10, 0, 10));
    bytes = SampleHeader().Encode();
    builder.Build(60, bytes);
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenBytes(bytes));
    const std::vector<DemoEvent> shrunk = reader.ReadChunk(0);
    // Report 4 covers all 10 rows alone, so reports 2 and 3 are dropped.
    ASSERT_EQ(2u, shrunk.size());
    EXPECT_EQ(4u, shrunk[1].packet.GetHeader().messageNumber);
}

TEST(DemoFormat, FileCutAtEvery97thByteReadsItsWholeChunks)
{
    const SampleMatch match = MakeMatch(6);
    ASSERT_LE(match.bytes.size(), 64u * 1024u);
    const std::size_t headerSize = SampleHeader().Encode().size();
    std::size_t cuts = 0;
    for (std::size_t cut = 97; cut < match.bytes.size(); cut += 97, ++cuts)
    {
        SCOPED_TRACE(cut);
        DemoReader reader;
        const DemoReader::Open opened = reader.OpenBytes(
            std::vector<unsigned char>(match.bytes.begin(), match.bytes.begin() + cut));
        if (cut < headerSize)
        {
            EXPECT_EQ(DemoReader::Open::Unreadable, opened);
            continue;
        }
        ASSERT_EQ(DemoReader::Open::Ok, opened);
        std::size_t whole = 0;
        // Counts the chunks that end at or before the cut; chunkEnds rises, so the first end
        // beyond it stops the count.
        while (whole < match.chunkEnds.size() && match.chunkEnds[whole] <= cut)
        {
            ++whole;
        }
        EXPECT_EQ(whole, reader.Chunks().size());
        const std::size_t goodSize = whole == 0 ? headerSize : match.chunkEnds[whole - 1];
        EXPECT_EQ(goodSize, reader.GoodSize());
        // A cut exactly on a chunk's end, or on the header's, cannot be told from a shorter
        // recording, so it counts as whole.
        EXPECT_EQ(goodSize == cut ? DemoReader::End::Whole : DemoReader::End::Torn,
                  reader.GetEnd());
        // The events read are the match's first ones, each as written.
        const std::vector<DemoEvent> events = AllEvents(reader);
        ASSERT_LE(events.size(), match.events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            ASSERT_EQ(match.events[i].time, events[i].time);
            ASSERT_EQ(match.events[i].packet.GetHeader().messageNumber,
                      events[i].packet.GetHeader().messageNumber);
        }
        if (reader.GetEnd() == DemoReader::End::Torn)
        {
            EXPECT_NE(std::string::npos, reader.Problem().find("is cut after"));
        }
    }
    EXPECT_GT(cuts, 100u);
}

TEST(DemoFormat, DamagedChunkEndsTheRecordingBeforeIt)
{
    const SampleMatch match = MakeMatch(3);
    ASSERT_GE(match.chunkEnds.size(), 3u);
    // The first chunk's end is where the second one starts; the cases damage the second chunk, so
    // the first must survive.
    const std::size_t second = match.chunkEnds[0];
    struct Case
    {
        const char* what;
        std::size_t at;
        unsigned char value;
    };
    const Case cases[] = {
        {"a byte of an entry", second + DemoFormat::kChunkHeaderSize + 40, 0x00},
        {"the checksum", match.chunkEnds[1] - 1, 0x00},
        {"the marker", second, 'X'},
        {"the entry count", second + 8, 0x7F},
        {"the payload length, far beyond any chunk", second + 19, 0x7F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = match.bytes;
        // A value of 0 stands for flipping all eight bits. XOR with a nonzero value changes the
        // byte whatever it held, so no case leaves the bytes intact.
        bytes[c.at] ^= c.value == 0 ? 0xFF : c.value;
        DemoReader reader;
        ASSERT_EQ(DemoReader::Open::Ok, reader.OpenBytes(bytes, "night.zdemo"));
        EXPECT_EQ(DemoReader::End::Damaged, reader.GetEnd());
        EXPECT_EQ(1u, reader.Chunks().size());
        EXPECT_EQ(second, reader.GoodSize());
        // The first chunk's last event is at 953, shown as 0.9: cut down, not rounded.
        EXPECT_EQ("night.zdemo is damaged after 0.9 s (byte " + std::to_string(second) +
                      "): it plays up to there.",
                  reader.Problem());
    }
}

TEST(DemoFormat, FilesThatDoNotOpenSayWhy)
{
    TempDirectory folder;
    std::vector<unsigned char> newer = SampleHeader().Encode();
    newer[8] = 2;
    std::vector<unsigned char> badHeader = SampleHeader().Encode();
    // Flips one bit beyond the fixed part, so the file still starts like a recording and must fail
    // as damaged instead.
    badHeader[DemoFormat::kHeaderFixedSize + 1] ^= 0x20;
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        DemoReader::Open expected;
        std::string line;
    };
    const std::string text = "ZDEMO is a word\n";
    const Case cases[] = {
        {"empty", {}, DemoReader::Open::NotARecording, " is not a Zentrofa recording."},
        {"text",
         {text.begin(), text.end()},
         DemoReader::Open::NotARecording,
         " is not a Zentrofa recording."},
        {"newer", newer, DemoReader::Open::NewerVersion,
         " is a recording of format version 2, newer than this program reads (1)."},
        {"header", badHeader, DemoReader::Open::Unreadable,
         ": the recording's header is cut or damaged."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name + ".zdemo";
        {
            std::ofstream file(path, std::ios::binary);
            // The empty case writes no bytes but still makes a file, unlike missing.zdemo below.
            file.write(reinterpret_cast<const char*>(c.bytes.data()),
                       static_cast<std::streamsize>(c.bytes.size()));
        }
        DemoReader reader;
        EXPECT_EQ(c.expected, reader.OpenFile(path));
        EXPECT_EQ(path + c.line, reader.Problem());
        EXPECT_TRUE(reader.Chunks().empty());
    }
    DemoReader reader;
    const std::string missing = folder.Path() + "/missing.zdemo";
    EXPECT_EQ(DemoReader::Open::Unreadable, reader.OpenFile(missing));
    EXPECT_EQ("Cannot open " + missing + ".", reader.Problem());
}

TEST(DemoFormat, KindsOfALaterWriterAreSkipped)
{
    std::vector<unsigned char> bytes = SampleHeader().Encode();
    DemoChunkWriter chunk;
    ASSERT_TRUE(chunk.Add(10, Greeting(kAda, kAdaEntity, "Ada")));
    // An entry of a kind this reader does not know, between two it does.
    chunk.AddEncoded({9, 20, 0, 0, 0, 3, 0, 1, 2, 3});
    ASSERT_TRUE(chunk.Add(30, Report(kAda, kAdaEntity, 1, 5.0f)));
    chunk.Finish(DemoFormat::ChunkKind::Events, 10, bytes);
    // A whole chunk of a kind this reader does not know.
    chunk.Add(40, Leave(kAda, kAdaEntity));
    chunk.Finish(static_cast<DemoFormat::ChunkKind>(7), 40, bytes);
    ASSERT_TRUE(chunk.Add(50, Leave(kAda, kAdaEntity)));
    chunk.Finish(DemoFormat::ChunkKind::Events, 50, bytes);

    DemoReader reader;
    ASSERT_EQ(DemoReader::Open::Ok, reader.OpenBytes(bytes));
    EXPECT_EQ(DemoReader::End::Whole, reader.GetEnd());
    const std::vector<DemoEvent> events = AllEvents(reader);
    ASSERT_EQ(3u, events.size());
    // Times 20 and 40 are absent: the unknown entry and the unknown chunk are stepped over,
    // neither counts as damage, and what follows each is still read.
    EXPECT_EQ(30u, events[1].time);
    EXPECT_EQ(50u, events[2].time);
    // And a packet kind a recording never holds is refused by the writer.
    Packet welcome;
    welcome.Init(1, MessageType::Welcome, "welcome", 5);
    EXPECT_FALSE(chunk.Add(60, welcome));
    // Finish emptied the writer, and the refused Add must leave nothing behind.
    EXPECT_TRUE(chunk.Empty());
}
} // namespace
