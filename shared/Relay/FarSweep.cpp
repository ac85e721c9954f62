/*
 * Hands out periodic turns from a min-heap of times and ids, checked against a map holding the one
 * valid time per sender. TakeDue pops the heap, drops entries the map no longer confirms and
 * queues the next turn of those it takes. Schedule and TakeDue share the 64-bit time kept by
 * Extend, so their calls must come in time order.
 */
#include "Relay/FarSweep.h"

#include <cmath>

std::uint64_t FarSweep::Extend(std::uint32_t now)
{
    if (!started)
    {
        started = true;
        lastNow = now;
    }
    // Unsigned difference: right across the clock's wrap-around.
    extended += now - lastNow;
    lastNow = now;
    return extended;
}

void FarSweep::Schedule(std::uint64_t id, std::uint32_t now)
{
    const std::uint64_t at = Extend(now);
    if (nextTurn.count(id) != 0)
    {
        return;
    }
    const double golden = 0.6180339887498949;
    // Only the fraction counts: the first three senders get offsets of 0, 618 and 236 ms.
    const double share = std::fmod(static_cast<double>(scheduled++) * golden, 1.0);
    const std::uint64_t when = at + static_cast<std::uint64_t>(share * kPeriodMilliseconds);
    nextTurn[id] = when;
    turns.push(Turn{when, id});
}

void FarSweep::Forget(std::uint64_t id)
{
    // The heap entry stays behind until TakeDue pops it and finds no match here.
    nextTurn.erase(id);
}

std::size_t FarSweep::TurnsPerLook(std::size_t senders, std::uint64_t sinceLastLook)
{
    // Rounds up: 500 senders over 4 ms give 2 turns, and 10 ms since the last look add 5, so 7.
    const auto spread = [senders](std::uint64_t milliseconds)
    { return (senders * milliseconds + kPeriodMilliseconds - 1) / kPeriodMilliseconds; };
    const std::uint64_t catchUp = kCatchUpLooks * kLookMilliseconds;
    const std::size_t most =
        spread(kLookMilliseconds) + spread(sinceLastLook < catchUp ? sinceLastLook : catchUp);
    return most > 0 ? most : 1;
}

void FarSweep::TakeDue(std::uint32_t now, std::vector<std::uint64_t>& due)
{
    const std::uint64_t at = Extend(now);
    std::size_t left = TurnsPerLook(nextTurn.size(), at - lastLook);
    lastLook = at;
    while (left > 0 && !turns.empty() && turns.top().first <= at)
    {
        const Turn turn = turns.top();
        turns.pop();
        const auto found = nextTurn.find(turn.second);
        if (found == nextTurn.end() || found->second != turn.first)
        {
            continue;
        }
        due.push_back(turn.second);
        --left;
        found->second = at + kPeriodMilliseconds;
        turns.push(Turn{found->second, turn.second});
    }
}
