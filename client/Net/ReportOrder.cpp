/*
 * Keeps the last number taken for each player, so copies and overtaken news are turned away.
 * TakeLeaving goes through Take, which relies on IsNews. The map holds what is known of a player,
 * the queue the order of leavings, and a running count ties the two together.
 */
#include "Net/ReportOrder.h"

#include "Net/MessageOrder.h"

bool ReportOrder::IsNews(std::uint64_t player, std::uint32_t number) const
{
    const auto found = players.find(player);
    return found == players.end() || IsNewer(number, found->second.lastNumber);
}

bool ReportOrder::Take(std::uint64_t player, std::uint32_t number)
{
    if (!IsNews(player, number))
    {
        return false;
    }
    Entry& entry = players[player];
    entry.lastNumber = number;
    entry.hasLeft = false;
    return true;
}

bool ReportOrder::TakeLeaving(std::uint64_t player, std::uint32_t number)
{
    if (!Take(player, number))
    {
        return false;
    }
    Entry& entry = players[player];
    entry.hasLeft = true;
    entry.leaving = ++leavings;
    leavers.push_back({player, entry.leaving});
    while (leavers.size() > kRememberedLeavers)
    {
        const Leaving oldest = leavers.front();
        leavers.pop_front();
        // A player that came back, or left again since, is not forgotten
        // through its older leaving.
        const auto found = players.find(oldest.player);
        // Say a player leaves as 1, returns and leaves as 7: dropping 1 finds 7 in the entry and
        // keeps it.
        if (found != players.end() && found->second.hasLeft &&
            found->second.leaving == oldest.leaving)
        {
            players.erase(found);
        }
    }
    return true;
}

bool ReportOrder::HasLeft(std::uint64_t player) const
{
    const auto found = players.find(player);
    return found != players.end() && found->second.hasLeft;
}

void ReportOrder::Restart()
{
    players.clear();
    leavers.clear();
}
