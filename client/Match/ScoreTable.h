#pragma once

#include "Net/ReportExtension.h"

#include <cstdint>
#include <map>
#include <vector>

// The hit tables the players report, and the scoreboard made from them.
// Every client computes the board from the same tables, so the boards agree
// once the tables have arrived. A table stays after its player leaves: the
// hits it records still count for their shooters.
class ScoreTable
{
public:
    struct Row
    {
        std::uint64_t player = 0;
        std::uint32_t hitsScored = 0;
        std::uint32_t timesHit = 0;
    };

    // One slice of a player's table; rows already known keep their place.
    void TakeSlice(std::uint64_t player, const std::vector<HitCount>& rows);
    // This client's own table, whole.
    void SetTable(std::uint64_t player, const std::map<std::uint64_t, std::uint32_t>& table);

    // A row for each player listed, hits scored first (most first), then
    // times hit (fewest first), then id. Players without a table show zeros.
    std::vector<Row> Board(const std::vector<std::uint64_t>& players) const;

private:
    std::map<std::uint64_t, std::map<std::uint64_t, std::uint32_t>> tables;
};
