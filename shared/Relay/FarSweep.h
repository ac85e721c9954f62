#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

// When each sender's newest report next goes to the players far from it:
// once a period, and never sooner, each sender's turn at its own moment of
// the period so that the far copies of all the senders never leave in one
// burst. The first turns are spread over the period by the golden ratio,
// which keeps any number of senders evenly apart; a turn taken late moves
// the next one later rather than sooner. A look takes only the turns an
// even spread would give a few milliseconds: turns that came due together
// (the thread was off the processor) leave over the next looks, so they
// neither leave as one burst nor, their next turns a period after they were
// taken, come due together again. Times are milliseconds of one wrapping
// 32-bit clock. Receive thread only.
class FarSweep
{
public:
    static constexpr std::uint32_t kPeriodMilliseconds = 1000;
    // A look takes at most the turns an even spread gives this long (at
    // least one), and those it gives the time since the last look, counted
    // up to kCatchUpLooks of these: rare looks still keep up.
    static constexpr std::uint32_t kLookMilliseconds = 4;
    static constexpr std::uint32_t kCatchUpLooks = 4;

    // Gives the sender a turn, unless it has one already.
    void Schedule(std::uint64_t id, std::uint32_t now);
    // It takes no more turns (until scheduled again).
    void Forget(std::uint64_t id);
    // Appends the senders whose turn has come, in the order of their turns,
    // each given its next turn a period from now; at most TurnsPerLook of
    // them, the others left for the next looks.
    void TakeDue(std::uint32_t now, std::vector<std::uint64_t>& due);

    // The most turns one look takes while this many senders have turns,
    // the given time after the last look.
    static std::size_t TurnsPerLook(std::size_t senders, std::uint64_t sinceLastLook);

private:
    // The clock, counted on past its wrap-around.
    std::uint64_t Extend(std::uint32_t now);

    using Turn = std::pair<std::uint64_t, std::uint64_t>; // when, id
    std::priority_queue<Turn, std::vector<Turn>, std::greater<Turn>> turns;
    // Each sender's one valid turn; an entry of turns that disagrees is an
    // old one, passed over.
    std::unordered_map<std::uint64_t, std::uint64_t> nextTurn;
    std::uint64_t scheduled = 0;
    bool started = false;
    std::uint32_t lastNow = 0;
    std::uint64_t extended = 0;
    std::uint64_t lastLook = 0;
};
