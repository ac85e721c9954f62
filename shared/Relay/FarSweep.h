#pragma once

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
// the next one later rather than sooner. Times are milliseconds of one
// wrapping 32-bit clock. Receive thread only.
class FarSweep
{
public:
    static constexpr std::uint32_t kPeriodMilliseconds = 1000;

    // Gives the sender a turn, unless it has one already.
    void Schedule(std::uint64_t id, std::uint32_t now);
    // It takes no more turns (until scheduled again).
    void Forget(std::uint64_t id);
    // Appends the senders whose turn has come, in the order of their turns,
    // each given its next turn a period from now.
    void TakeDue(std::uint32_t now, std::vector<std::uint64_t>& due);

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
};
