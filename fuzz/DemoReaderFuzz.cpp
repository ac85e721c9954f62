// The recording reader on any bytes: the file as it is, and again with every
// checksum made right, so that the fuzzer gets past them to the header's
// texts, the chunks' entries and the keyframes. Whatever opens reads only
// whole chunks that lie in the file, gives packets that pass the check on
// receipt, seeks to a keyframe at or before the time asked, reads the same
// when cut after its last good chunk, and survives being written again.
#include "FuzzCheck.h"
#include "Net/Packet.h"
#include "Replay/DemoBytes.h"
#include "Replay/DemoChunkWriter.h"
#include "Replay/DemoCursor.h"
#include "Replay/DemoEvent.h"
#include "Replay/DemoFormat.h"
#include "Replay/DemoReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Writes the checksum of the given range into the eight bytes right after it, lowest byte first:
// 0x0102 becomes 02 01 and six zeros. The caller makes sure that those eight bytes exist.
void PutChecksum(std::vector<unsigned char>& bytes, std::size_t from, std::size_t length)
{
    const std::uint64_t checksum = DemoBytes::Checksum(bytes.data() + from, length);
    for (std::size_t index = 0; index < 8; ++index)
    {
        bytes[from + length + index] = static_cast<unsigned char>(checksum >> (8 * index));
    }
}

// Restamps the header's checksum and every chunk's that lies in the bytes;
// false when there is nothing to restamp.
bool Restamp(std::vector<unsigned char>& bytes)
{
    // The header's size is read from bytes 10 and 11, so fewer than 12 bytes cannot tell it.
    if (bytes.size() < 12)
    {
        return false;
    }
    const std::size_t header = DemoBytes::GetU16(bytes.data() + 10);
    // The upper bound keeps the stamp inside the bytes and the unsigned subtraction in the loop
    // below from wrapping.
    if (header < DemoFormat::kHeaderSmallest || header > bytes.size())
    {
        return false;
    }
    PutChecksum(bytes, 0, header - DemoFormat::kChecksumSize);
    std::size_t offset = header;
    // The offset moves only over chunks found to fit, so it never passes the end and the
    // difference cannot wrap.
    while (bytes.size() - offset >= DemoFormat::kChunkHeaderSize)
    {
        const std::uint32_t payload = DemoBytes::GetU32(bytes.data() + offset + 16);
        const std::size_t covered = DemoFormat::kChunkHeaderSize + payload;
        // The first chunk that is too large or cut off ends the walk, as its size cannot lead to a
        // next one. The chunks before it keep their new checksums.
        if (payload > DemoFormat::kLargestPayload ||
            bytes.size() - offset < covered + DemoFormat::kChecksumSize)
        {
            break;
        }
        PutChecksum(bytes, offset, covered);
        offset += covered + DemoFormat::kChecksumSize;
    }
    return true;
}

void CheckEvent(const DemoEvent& event)
{
    // The check runs on a copy built from the raw bytes, as a receiver would hold them.
    Packet copy;
    copy.CopyFrom(event.packet.Bytes(), Packet::kWireSize);
    std::uint64_t received = 0;
    FuzzCheck(copy.VerifyChecksum(received), "an event's packet passes the check on receipt");
    DemoEvent::Kind kind;
    // KindOf has to succeed before kind is compared, as it is not set until then.
    FuzzCheck(DemoEvent::KindOf(event.packet.GetHeader().messageType, kind) && kind == event.kind,
              "an event's kind is its packet's");
}

// Walking the chunks gathers what the later steps compare with: the number of events for the
// cursor, and the rewritten file for the last reader. Input that does not open ends here, once the
// reader has given a reason and shown no chunks.
void Check(const std::vector<unsigned char>& bytes)
{
    DemoReader reader;
    if (reader.OpenBytes(bytes, "input") != DemoReader::Open::Ok)
    {
        FuzzCheck(!reader.Problem().empty(), "a file that does not open says why");
        FuzzCheck(reader.Chunks().empty(), "a file that does not open has no chunks");
        return;
    }
    FuzzCheck(reader.GoodSize() <= bytes.size(), "what reads lies in the file");
    // Holds in both directions: a whole end with bytes left over fails, and so does a torn end
    // with none left.
    FuzzCheck((reader.GetEnd() == DemoReader::End::Whole) == (reader.GoodSize() == bytes.size()),
              "a file ends whole exactly when all of it reads");
    FuzzCheck(reader.Problem().empty() == (reader.GetEnd() == DemoReader::End::Whole),
              "a torn or damaged end is said");

    std::size_t events = 0;
    // The rewritten file starts with the header as read and gets the events chunks only. Keyframes
    // are checked but not written, so the last comparison is about played events alone.
    std::vector<unsigned char> rewritten = reader.Header().Encode();
    DemoChunkWriter writer;
    for (std::size_t index = 0; index < reader.Chunks().size(); ++index)
    {
        const DemoReader::Chunk& chunk = reader.Chunks()[index];
        FuzzCheck(chunk.payloadOffset + chunk.payloadSize <= reader.GoodSize(),
                  "a chunk lies in what reads");
        const std::vector<DemoEvent> entries = reader.ReadChunk(index);
        // Fewer entries than the chunk's count are accepted, more are not.
        FuzzCheck(entries.size() <= chunk.count, "a chunk gives at most its entries");
        for (const DemoEvent& event : entries)
        {
            CheckEvent(event);
            FuzzCheck(event.time <= chunk.lastTime, "a chunk knows its last time");
            if (chunk.kind == DemoFormat::ChunkKind::Events)
            {
                FuzzCheck(event.time <= reader.Length(), "no event is after the end");
                FuzzCheck(writer.Add(event.time, event.packet), "an event is written again");
            }
        }
        if (chunk.kind == DemoFormat::ChunkKind::Events)
        {
            events += entries.size();
            // One writer serves all the events chunks, so each is finished after its last Add and
            // before the next chunk's first.
            writer.Finish(DemoFormat::ChunkKind::Events, chunk.time, rewritten);
        }
    }

    DemoCursor cursor(reader);
    std::vector<DemoEvent> played;
    DemoEvent event;
    while (cursor.Next(event))
    {
        played.push_back(event);
    }
    FuzzCheck(played.size() == events, "the cursor plays every event of the events chunks");

    std::vector<DemoEvent> state;
    // The start, the middle, the end and a time far past it; for a length of 1000 that is 0, 500,
    // 1000 and 4294967295. The cursor has just played to its end, so the first seek also has to
    // take it back.
    for (const std::uint32_t time : {std::uint32_t{0}, reader.Length() / 2, reader.Length(),
                                     std::numeric_limits<std::uint32_t>::max()})
    {
        cursor.SeekTo(time, state);
        const std::size_t keyframe = reader.KeyframeAtOrBefore(time);
        // kNone is tested first because it is no index into the chunks. It is a valid answer, but
        // then the state has to be empty.
        FuzzCheck(keyframe == DemoReader::kNone ||
                      (reader.Chunks()[keyframe].kind == DemoFormat::ChunkKind::Keyframe &&
                       reader.Chunks()[keyframe].time <= time),
                  "a seek finds a keyframe at or before its time");
        FuzzCheck(state.empty() || keyframe != DemoReader::kNone,
                  "a seek's state comes from a keyframe");
    }

    DemoReader cut;
    // The file has to open before its end and its chunks are compared. For input that already read
    // whole, the cut removes nothing.
    FuzzCheck(cut.OpenBytes(std::vector<unsigned char>(
                                bytes.begin(),
                                bytes.begin() + static_cast<std::ptrdiff_t>(reader.GoodSize())),
                            "cut") == DemoReader::Open::Ok &&
                  cut.GetEnd() == DemoReader::End::Whole &&
                  cut.Chunks().size() == reader.Chunks().size(),
              "cut after its last good chunk, a file reads the same, whole");

    DemoReader again;
    FuzzCheck(again.OpenBytes(rewritten, "again") == DemoReader::Open::Ok &&
                  again.GetEnd() == DemoReader::End::Whole,
              "what is read is written so that it reads again");
    DemoCursor replayed(again);
    std::size_t index = 0;
    while (replayed.Next(event))
    {
        // The index is tested before played is read, so an extra event fails the check instead of
        // reading past the vector. Time and every wire byte must match.
        FuzzCheck(index < played.size() && event.time == played[index].time &&
                      std::memcmp(event.packet.Bytes(), played[index].packet.Bytes(),
                                  Packet::kWireSize) == 0,
                  "every event survives a write and a read back");
        ++index;
    }
    // The loop catches extra or changed events; this catches missing ones.
    FuzzCheck(index == played.size(), "no event is lost in a write and a read back");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    Check(bytes);
    // Restamp writes into bytes, so the unchanged input has to be checked first. Input whose
    // header size makes no sense gets no second run.
    if (Restamp(bytes))
    {
        Check(bytes);
    }
    return 0;
}
