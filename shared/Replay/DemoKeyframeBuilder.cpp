/*
 * Keeps, for each player, already encoded entries that a keyframe can be put together from. Take
 * replaces what a newer packet makes stale, Build strings the entries into one chunk without
 * changing the state, and Rebase shifts the kept times when a new file begins.
 */
#include "Replay/DemoKeyframeBuilder.h"

#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Replay/DemoBytes.h"
#include "Replay/DemoChunkWriter.h"
#include "Replay/DemoEntry.h"
#include "Replay/DemoFormat.h"

#include <algorithm>

namespace
{
// With 8000 elapsed, 9000 becomes 1000 and 5000 becomes 0 instead of wrapping round.
std::uint32_t Rebased(std::uint32_t time, std::uint32_t elapsed)
{
    return time >= elapsed ? time - elapsed : 0;
}

// An encoded entry's time lies in its bytes 1 to 4.
void RebaseEntry(std::vector<unsigned char>& entry, std::uint32_t elapsed)
{
    if (entry.size() >= DemoFormat::kEntryHeaderSize)
    {
        DemoBytes::SetU32(entry, 1, Rebased(DemoBytes::GetU32(entry.data() + 1), elapsed));
    }
}
} // namespace

void DemoKeyframeBuilder::Take(std::uint32_t time, const Packet& packet)
{
    const PacketHeader& header = packet.GetHeader();
    switch (header.messageType)
    {
    case MessageType::Hello:
    {
        PlayerState& player = players[packet.GetBody().playerUUID];
        // Encode appends, so an earlier greeting must be cleared first or both would be kept.
        player.greeting.clear();
        DemoEntry::Encode(time, packet, player.greeting);
        return;
    }
    case MessageType::Disconnect:
        players.erase(packet.GetBody().playerUUID);
        return;
    case MessageType::PlayerPosition:
        break;
    default:
        return;
    }
    // Found by the header's clientID, while greetings and leaves use the body's playerUUID: both
    // must carry the same id to reach one player. A report without a greeting still makes a
    // player.
    PlayerState& player = players[header.clientID];
    player.newestReport.clear();
    DemoEntry::Encode(time, packet, player.newestReport);
    player.newestTime = time;
    ReportExtension extension;
    player.newestHasHits =
        ReportExtension::ReadFrom(packet, extension) == RecordReader::Result::Read &&
        extension.hasHits;
    if (!player.newestHasHits)
    {
        return;
    }
    player.newestSliceStart = extension.hitSliceStart;
    auto& slices = player.hitSlices;
    slices[extension.hitSliceStart] = {time, player.newestReport};
    // A table that shrank leaves its old tail behind; a slice that starts
    // within the newest one is older news of the same rows.
    const std::size_t newestEnd = extension.hitSliceStart + extension.hitSlice.size();
    // If the newest slice starts at 40 with 30 rows, newestEnd is 70: an older slice at 60 goes,
    // one at 80 stays unless the table now has 80 rows or fewer. Start 0 stays even for an empty
    // table.
    for (auto it = slices.begin(); it != slices.end();)
    {
        const bool beyondTable = it->first >= extension.hitTableSize && it->first != 0;
        const bool withinNewest = it->first > extension.hitSliceStart && it->first < newestEnd;
        it = beyondTable || withinNewest ? slices.erase(it) : std::next(it);
    }
}

void DemoKeyframeBuilder::Build(std::uint32_t time, std::vector<unsigned char>& out) const
{
    DemoChunkWriter chunk;
    for (const auto& [id, player] : players)
    {
        (void)id;
        if (!player.greeting.empty())
        {
            chunk.AddEncoded(player.greeting);
        }
        // The older slices in the order they came, then the newest report.
        std::vector<const std::pair<std::uint32_t, std::vector<unsigned char>>*> older;
        for (const auto& [start, slice] : player.hitSlices)
        {
            // This slice is the newest report itself, which is added last; without the test it
            // would be written twice.
            if (!(player.newestHasHits && start == player.newestSliceStart))
            {
                older.push_back(&slice);
            }
        }
        // The map hands the slices over by start, so a stable sort keeps that order among equal
        // times.
        std::stable_sort(older.begin(), older.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* slice : older)
        {
            chunk.AddEncoded(slice->second);
        }
        if (!player.newestReport.empty())
        {
            chunk.AddEncoded(player.newestReport);
        }
    }
    chunk.Finish(DemoFormat::ChunkKind::Keyframe, time, out);
}

void DemoKeyframeBuilder::Rebase(std::uint32_t elapsed)
{
    for (auto& [id, player] : players)
    {
        (void)id;
        RebaseEntry(player.greeting, elapsed);
        RebaseEntry(player.newestReport, elapsed);
        player.newestTime = Rebased(player.newestTime, elapsed);
        for (auto& [start, slice] : player.hitSlices)
        {
            (void)start;
            // The time is kept both here, for sorting, and inside the encoded entry, so both must
            // shift together.
            slice.first = Rebased(slice.first, elapsed);
            RebaseEntry(slice.second, elapsed);
        }
    }
}
