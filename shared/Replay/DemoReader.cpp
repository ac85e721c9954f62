/*
 * Holds the whole recording in memory and indexes it in one walk. OpenFile loads the bytes and
 * hands them to OpenBytes, which decodes the header and calls ReadChunkAt until the bytes end or a
 * chunk fails. ReadChunk and KeyframeAtOrBefore then work from that index and the kept bytes, so
 * they give results only after a successful open.
 */
#include "Replay/DemoReader.h"

#include "Replay/DemoBytes.h"
#include "Replay/DemoEntry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// Cuts to tenths rather than rounding: 61987 becomes "61.9 s".
std::string SecondsText(std::uint32_t milliseconds)
{
    return std::to_string(milliseconds / 1000) + "." + std::to_string(milliseconds % 1000 / 100) +
           " s";
}
} // namespace

DemoReader::Open DemoReader::OpenFile(const std::string& pathUtf8)
{
    std::ifstream file(std::filesystem::u8path(pathUtf8), std::ios::binary);
    if (!file)
    {
        name = pathUtf8;
        return Fail(Open::Unreadable, "Cannot open " + pathUtf8 + ".");
    }
    std::vector<unsigned char> content((std::istreambuf_iterator<char>(file)),
                                       std::istreambuf_iterator<char>());
    if (file.bad())
    {
        name = pathUtf8;
        return Fail(Open::Unreadable, "Cannot read " + pathUtf8 + ".");
    }
    return OpenBytes(std::move(content), pathUtf8);
}

// Emptying the index makes ReadChunk return nothing and KeyframeAtOrBefore return kNone after a
// failed open.
DemoReader::Open DemoReader::Fail(Open result, std::string line)
{
    problem = std::move(line);
    bytes.clear();
    chunks.clear();
    keyframes.clear();
    return result;
}

DemoReader::Open DemoReader::OpenBytes(std::vector<unsigned char> content,
                                       const std::string& fileName)
{
    // Everything an earlier open left is reset here, so one reader can open several recordings in
    // turn.
    bytes = std::move(content);
    name = fileName;
    problem.clear();
    end = End::Whole;
    chunks.clear();
    keyframes.clear();
    length = 0;
    goodSize = 0;
    std::size_t headerSize = 0;
    std::uint16_t version = 0;
    switch (DemoHeader::Decode(bytes.data(), bytes.size(), header, headerSize, version))
    {
    case DemoHeader::Result::NotARecording:
        return Fail(Open::NotARecording, name + " is not a Zentrofa recording.");
    case DemoHeader::Result::NewerVersion:
        return Fail(Open::NewerVersion, name + " is a recording of format version " +
                                            std::to_string(version) +
                                            ", newer than this program reads (" +
                                            std::to_string(DemoFormat::kVersion) + ").");
    case DemoHeader::Result::Damaged:
        return Fail(Open::Unreadable, name + ": the recording's header is cut or damaged.");
    case DemoHeader::Result::Read:
        break;
    }
    std::size_t offset = headerSize;
    while (offset < bytes.size())
    {
        Chunk chunk;
        std::size_t next = 0;
        // ReadChunkAt has set end when it returns false. offset then still points at the start of
        // the failed chunk, so goodSize leaves that chunk out.
        if (!ReadChunkAt(offset, chunk, next))
        {
            break;
        }
        offset = next;
    }
    goodSize = offset;
    // A torn or damaged tail is still Open::Ok; only problem and end tell of it.
    if (end != End::Whole)
    {
        problem = name + (end == End::Torn ? " is cut" : " is damaged") + " after " +
                  SecondsText(length) + " (byte " + std::to_string(goodSize) +
                  "): it plays up to there.";
    }
    return Open::Ok;
}

// Needs offset to lie before the end of bytes. The checks run from marker to length to checksum to
// entries, each relying on the ones before it, and a chunk enters the index only after the last.
bool DemoReader::ReadChunkAt(std::size_t offset, Chunk& chunk, std::size_t& next)
{
    const std::size_t left = bytes.size() - offset;
    const unsigned char* at = bytes.data() + offset;
    const std::size_t marker = sizeof(DemoFormat::kChunkMarker);
    // A cut marker is a torn chunk; a wrong one is damage.
    if (std::memcmp(at, DemoFormat::kChunkMarker, std::min(left, marker)) != 0)
    {
        end = End::Damaged;
        return false;
    }
    if (left < DemoFormat::kChunkHeaderSize)
    {
        end = End::Torn;
        return false;
    }
    const std::uint32_t payloadSize = DemoBytes::GetU32(at + 16);
    // Compared before the bytes left are, so that an absurd length counts as damage and not as a
    // file cut short.
    if (payloadSize > DemoFormat::kLargestPayload)
    {
        end = End::Damaged;
        return false;
    }
    const std::size_t whole =
        DemoFormat::kChunkHeaderSize + payloadSize + DemoFormat::kChecksumSize;
    // A payload of 100 bytes needs 20 + 100 + 8 = 128; with 127 left the chunk is torn.
    if (left < whole)
    {
        end = End::Torn;
        return false;
    }
    // The checksum covers the chunk's header too, so count and time are checked along with the
    // payload.
    const std::size_t covered = whole - DemoFormat::kChecksumSize;
    if (DemoBytes::Checksum(at, covered) != DemoBytes::GetU64(at + covered))
    {
        end = End::Damaged;
        return false;
    }
    // Set before the kind is looked at, so that the walk steps over a chunk of an unknown kind and
    // goodSize still includes it.
    next = offset + whole;
    const std::uint8_t kind = at[4];
    if (kind != static_cast<std::uint8_t>(DemoFormat::ChunkKind::Events) &&
        kind != static_cast<std::uint8_t>(DemoFormat::ChunkKind::Keyframe))
    {
        return true;
    }
    chunk.kind = static_cast<DemoFormat::ChunkKind>(kind);
    chunk.count = DemoBytes::GetU32(at + 8);
    chunk.time = DemoBytes::GetU32(at + 12);
    chunk.lastTime = chunk.time;
    chunk.payloadOffset = offset + DemoFormat::kChunkHeaderSize;
    chunk.payloadSize = payloadSize;
    // Every entry is checked now, so that ReadChunk cannot fail later.
    std::uint32_t entries = 0;
    std::size_t position = 0;
    DemoEvent event;
    // Only used moves the position on, so the loop relies on Decode giving a length above 0 for
    // every entry that is not damaged.
    while (position < payloadSize)
    {
        std::size_t used = 0;
        const DemoEntry::Result result = DemoEntry::Decode(
            at + DemoFormat::kChunkHeaderSize + position, payloadSize - position, event, used);
        if (result == DemoEntry::Result::Damaged)
        {
            end = End::Damaged;
            return false;
        }
        // Skipped entries count as well: two packets and one unknown entry must match a count of
        // 3.
        ++entries;
        if (result == DemoEntry::Result::Event)
        {
            chunk.lastTime = std::max(chunk.lastTime, event.time);
        }
        position += used;
    }
    if (entries != chunk.count)
    {
        end = End::Damaged;
        return false;
    }
    if (chunk.kind == DemoFormat::ChunkKind::Keyframe)
    {
        // The index this chunk is about to get, so it must be taken before the push_back below.
        // Keyframes do not add to length; only event chunks do.
        keyframes.push_back(chunks.size());
    }
    else
    {
        length = std::max(length, chunk.lastTime);
    }
    chunks.push_back(chunk);
    return true;
}

// Decodes the entries afresh from the kept bytes at each call. Skipped entries are left out, so
// the result can hold fewer events than the chunk's count.
std::vector<DemoEvent> DemoReader::ReadChunk(std::size_t index) const
{
    std::vector<DemoEvent> events;
    if (index >= chunks.size())
    {
        return events;
    }
    const Chunk& chunk = chunks[index];
    events.reserve(chunk.count);
    std::size_t position = 0;
    while (position < chunk.payloadSize)
    {
        DemoEvent event;
        std::size_t used = 0;
        const DemoEntry::Result result =
            DemoEntry::Decode(bytes.data() + chunk.payloadOffset + position,
                              chunk.payloadSize - position, event, used);
        if (result == DemoEntry::Result::Damaged)
        {
            break;
        }
        if (result == DemoEntry::Result::Event)
        {
            events.push_back(event);
        }
        position += used;
    }
    return events;
}

// Relies on keyframe times not falling in file order, as it stops at the first later one. With
// keyframes at 10000, 20000 and 30000, a time of 25000 finds the second and 9999 finds none.
std::size_t DemoReader::KeyframeAtOrBefore(std::uint32_t time) const
{
    std::size_t found = kNone;
    for (const std::size_t index : keyframes)
    {
        if (chunks[index].time > time)
        {
            break;
        }
        found = index;
    }
    return found;
}
