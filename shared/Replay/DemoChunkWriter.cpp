/*
 * Collects encoded entries in payload and frames them in Finish, which then resets the writer for
 * the next chunk. The count is written ahead of the entries, so both Add methods must raise it
 * once per entry.
 */
#include "Replay/DemoChunkWriter.h"

#include "Replay/DemoBytes.h"
#include "Replay/DemoEntry.h"

bool DemoChunkWriter::Add(std::uint32_t time, const Packet& packet)
{
    if (!DemoEntry::Encode(time, packet, payload))
    {
        return false;
    }
    if (count == 0)
    {
        firstTime = time;
    }
    ++count;
    return true;
}

void DemoChunkWriter::AddEncoded(const std::vector<unsigned char>& entry)
{
    if (count == 0 && entry.size() >= DemoFormat::kEntryHeaderSize)
    {
        // The time follows the entry's one-byte kind.
        firstTime = DemoBytes::GetU32(entry.data() + 1);
    }
    payload.insert(payload.end(), entry.begin(), entry.end());
    ++count;
}

void DemoChunkWriter::Finish(DemoFormat::ChunkKind kind, std::uint32_t time,
                             std::vector<unsigned char>& out)
{
    // out may already hold earlier chunks; the checksum covers only the bytes from here on.
    const std::size_t start = out.size();
    out.insert(out.end(), DemoFormat::kChunkMarker,
               DemoFormat::kChunkMarker + sizeof(DemoFormat::kChunkMarker));
    out.push_back(static_cast<unsigned char>(kind));
    out.insert(out.end(), 3, 0);
    DemoBytes::PutU32(out, count);
    DemoBytes::PutU32(out, time);
    DemoBytes::PutU32(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    DemoBytes::PutU64(out, DemoBytes::Checksum(out.data() + start, out.size() - start));
    payload.clear();
    count = 0;
    firstTime = 0;
}
