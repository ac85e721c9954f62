#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

// Which news about other players is still news. The server numbers every
// packet it sends, so for one player a report or a leave notice numbered no
// later than the last one taken is a copy or was overtaken on the way.
// Numbers wrap around. Used by the client's receive thread only.
class ReportOrder
{
public:
    // Players who left are remembered this long, counted in later leavers,
    // so a report that trails a leave notice cannot bring a ghost back.
    static constexpr std::size_t kRememberedLeavers = 1024;

    // True, and the number becomes the player's last, when it is newer than
    // the last one taken for that player (or the player has none yet).
    bool Take(std::uint64_t player, std::uint32_t number);
    // Whether number is newer than the player's last one; changes nothing.
    bool IsNews(std::uint64_t player, std::uint32_t number) const;
    // The player left with this notice: like Take, and the player is
    // remembered as gone until it comes back or is forgotten.
    bool TakeLeaving(std::uint64_t player, std::uint32_t number);
    bool HasLeft(std::uint64_t player) const;
    // A new session with the server: its numbers start over.
    void Restart();

    std::size_t KnownPlayers() const { return players.size(); }

private:
    struct Entry
    {
        std::uint32_t lastNumber = 0;
        bool hasLeft = false;
        // Which of the player's leavings the queue entry stands for.
        std::uint64_t leaving = 0;
    };
    struct Leaving
    {
        std::uint64_t player = 0;
        std::uint64_t leaving = 0;
    };

    std::map<std::uint64_t, Entry> players;
    std::deque<Leaving> leavers;
    std::uint64_t leavings = 0;
};
