// The extension record's reader alone, on any bytes after a packet's text:
// the frame, every known section's decoder, the session token's and the
// arena's. Whatever
// it reads lies inside the region, and what it reads survives a write and a
// read back.
#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "Net/ArenaSize.h"
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Net/SessionToken.h"
#include "Record/RecordReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvironment::Start(ProgramSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzEnvironment::Reset();
    // The first byte is the text's length: the record starts after its NUL.
    if (size == 0)
    {
        // The text's length is read from data[0], so there has to be at least one byte.
        return 0;
    }
    Packet packet;
    // Capped so that the record has room: a first byte of 200 gives 64 letters and the NUL.
    std::vector<char> text(std::min<std::size_t>(data[0], 64), 'a');
    text.push_back('\0');
    packet.Init(1, MessageType::PlayerPosition, text.data(), 1);
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    FuzzCheck(region != nullptr, "a short text leaves room for a record");
    // Copies no more than the region holds and drops the rest of the input. An input of one byte
    // copies nothing.
    std::memcpy(region, data + 1, std::min(size - 1, capacity));

    std::vector<RecordReader::Section> sections;
    const RecordReader::Result frame = RecordReader::Read(region, capacity, sections);
    for (const RecordReader::Section& section : sections)
    {
        // The payloads point into the packet itself, so they are looked at here, before anything
        // below changes it.
        FuzzCheck(section.payload >= region &&
                      section.payload + section.length <= region + capacity,
                  "every section lies inside the region");
    }
    // A malformed frame may still have given some sections before it failed; any result other than
    // that or Read must come with none.
    FuzzCheck(frame == RecordReader::Result::Read || sections.empty() ||
                  frame == RecordReader::Result::Malformed,
              "sections come only with a frame");

    ReportExtension report;
    if (ReportExtension::ReadFrom(packet, report) == RecordReader::Result::Read)
    {
        Packet written;
        // The same text as in the first packet, so that the record has the same room. WriteTo may
        // still refuse, and then there is nothing to compare.
        written.Init(1, MessageType::PlayerPosition, text.data(), 1);
        if (report.WriteTo(written))
        {
            ReportExtension again;
            FuzzCheck(ReportExtension::ReadFrom(written, again) == RecordReader::Result::Read,
                      "a record read is written so that it reads again");
            // The hits are compared by the size of their slice, not by content.
            FuzzCheck(again.hasMotion == report.hasMotion && again.hasHits == report.hasHits &&
                          again.sendTime == report.sendTime &&
                          again.hitSlice.size() == report.hitSlice.size(),
                      "what is read survives a write and a read back");
        }
    }

    ArenaSize arena;
    if (ArenaSize::ReadFrom(packet, arena) == RecordReader::Result::Read)
    {
        FuzzCheck(ArenaSize::InBounds(arena.width, arena.height), "an arena read is in bounds");
        // Rewritten, it reads back, and a token beside it stays as it was.
        Packet copy = packet;
        SessionToken before;
        // Read before the arena is written, as the value to compare with afterwards.
        const RecordReader::Result tokenBefore = SessionToken::ReadFrom(copy, before);
        ArenaSize other = arena;
        // Stays within 999 of the smallest width: a width of 2500 becomes kSmallest + 500. The
        // height is kept.
        other.width = ArenaSize::kSmallest + (arena.width % 1000);
        if (other.WriteTo(copy))
        {
            ArenaSize back;
            SessionToken after;
            FuzzCheck(ArenaSize::ReadFrom(copy, back) == RecordReader::Result::Read &&
                          back.width == other.width && back.height == other.height,
                      "an arena written over another reads back");
            // Asks for the token only if one was readable before the write; otherwise the check
            // passes.
            FuzzCheck(tokenBefore != RecordReader::Result::Read ||
                          (SessionToken::ReadFrom(copy, after) == RecordReader::Result::Read &&
                           after.value == before.value),
                      "an arena written beside a token keeps it");
        }
    }

    SessionToken token;
    const RecordReader::Result read = SessionToken::ReadFrom(packet, token);
    if (read == RecordReader::Result::Read)
    {
        // Rewritten into the same record, the token is read back alone, and
        // an erased copy holds none.
        Packet copy = packet;
        SessionToken other;
        // The XOR with a nonzero value always changes the token, so reading back the old one fails
        // the check: 1 becomes 0x5a5b.
        other.value = token.value ^ 0x5a5a;
        other.flags = token.flags;
        if (other.WriteTo(copy))
        {
            SessionToken back;
            FuzzCheck(SessionToken::ReadFrom(copy, back) == RecordReader::Result::Read &&
                          back.value == other.value && back.flags == other.flags,
                      "a token written over another reads back");
        }
        // Erases in the packet itself, so it comes after the copies that need the token. The
        // section must still read afterwards, with value and flags of zero, rather than be gone.
        SessionToken::Erase(packet);
        SessionToken erased;
        FuzzCheck(SessionToken::ReadFrom(packet, erased) == RecordReader::Result::Read &&
                      erased.value == 0 && erased.flags == 0,
                  "an erased token reads as none, the frame kept");
    }
    return 0;
}
