/*
 * Splits the receivers of a report into near ones, served at once, and far ones, served on the
 * sender's periodic turn. TakeReport moves the sender in the grid, makes sure it has a turn and
 * lists the addresses around it; SweepFar later walks the whole client table for each sender that
 * is due. Ids the table no longer knows are cleared from the grid and the sweep as they turn up.
 */
#include "Relay/NearbyFanOut.h"

#include "Net/ReportExtension.h"

#include <algorithm>

NearbyFanOut::NearbyFanOut(std::uint32_t radius, std::uint32_t arenaWidth,
                           std::uint32_t arenaHeight)
    : radius(static_cast<float>(radius)),
      grid(static_cast<float>(radius), static_cast<float>(arenaWidth),
           static_cast<float>(arenaHeight))
{
}

bool NearbyFanOut::CarriesShots(const Packet& report)
{
    ReportExtension extension;
    // A missing or malformed section counts as no shots, so the plain radius applies.
    return ReportExtension::ReadFrom(report, extension) == RecordReader::Result::Read &&
           !extension.shots.empty();
}

void NearbyFanOut::TakeReport(const ClientTable& clients, std::uint64_t senderID, std::uint32_t now,
                              std::vector<Platform::SocketAddress>& to)
{
    to.clear();
    const ClientRecord* sender = clients.Find(senderID);
    if (sender == nullptr)
    {
        return;
    }
    const Vector2<float> at = sender->Place();
    grid.Place(senderID, at);
    sweep.Schedule(senderID, now);

    const float reach = CarriesShots(sender->lastReport) ? radius + kShotReach : radius;
    candidates.clear();
    grid.CollectWithin(at, reach, candidates);
    // Its own copy is its ping, wherever it stands.
    candidates.push_back(senderID);
    // The grid usually returns the sender too, so its id is in twice; sorting brings equal ids
    // together for unique, which keeps the sender from getting two copies.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const std::uint64_t id : candidates)
    {
        const ClientRecord* record = clients.Find(id);
        // Gone, or gone and greeted anew without a report yet: the grid
        // still had its old place.
        if (record == nullptr || (!record->HasPlace() && id != senderID))
        {
            grid.Remove(id);
            continue;
        }
        // Its port closed: nothing goes there while it may come back.
        if (!record->unreachable)
        {
            to.push_back(record->address);
        }
    }
}

void NearbyFanOut::SweepFar(const ClientTable& clients, std::uint32_t now, const FarSend& send)
{
    due.clear();
    sweep.TakeDue(now, due);
    for (const std::uint64_t senderID : due)
    {
        const ClientRecord* sender = clients.Find(senderID);
        if (sender == nullptr)
        {
            // TakeDue has already queued this sender's next turn; forgetting it turns that entry
            // stale.
            sweep.Forget(senderID);
            grid.Remove(senderID);
            continue;
        }
        // Out of view: the others were told it left.
        if (sender->hidden || !sender->hasReport)
        {
            // The turn is kept, so a sender back in view needs no new one.
            continue;
        }
        const Vector2<float> at = sender->Place();
        farTargets.clear();
        for (const auto& [id, record] : clients.GetRecords())
        {
            // The plain radius decides here even when the report carries shots: with a radius of
            // 500, a player 1000 away gets such a report at once and may get it again on the far
            // turn.
            if (id != senderID && !record.unreachable &&
                (!record.HasPlace() || !NearbyGrid::Within(record.Place(), at, radius)))
            {
                farTargets.push_back(record.address);
            }
        }
        if (!farTargets.empty())
        {
            // The list is reused for the next sender, so the callback must copy whatever it keeps.
            send(senderID, sender->lastReport, farTargets);
        }
    }
}
