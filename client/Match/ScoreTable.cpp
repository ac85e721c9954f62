/*
 * Keeps hit counts by victim and then by shooter, and derives the scoreboard from them on request.
 * A slice merges into the victim's table while SetTable replaces it whole; Board recounts from the
 * tables at every call, so no running totals have to be kept in step.
 */
#include "Match/ScoreTable.h"

#include <algorithm>

void ScoreTable::TakeSlice(std::uint64_t player, const std::vector<HitCount>& rows)
{
    std::map<std::uint64_t, std::uint32_t>& table = tables[player];
    for (const HitCount& row : rows)
    {
        // The count is a total that overwrites the stored one, so the same slice taken twice adds
        // nothing.
        table[row.shooter] = row.count;
    }
}

void ScoreTable::SetTable(std::uint64_t player, const std::map<std::uint64_t, std::uint32_t>& table)
{
    tables[player] = table;
}

std::vector<ScoreTable::Row> ScoreTable::Board(const std::vector<std::uint64_t>& players) const
{
    std::vector<Row> board;
    for (const std::uint64_t player : players)
    {
        Row row;
        row.player = player;
        for (const auto& [victim, table] : tables)
        {
            for (const auto& [shooter, count] : table)
            {
                // A player never hits itself; a table that says so is ignored there.
                if (victim == player && shooter != player)
                {
                    row.timesHit += count;
                }
                if (shooter == player && victim != player)
                {
                    row.hitsScored += count;
                }
            }
        }
        board.push_back(row);
    }
    // std::sort keeps no order among equals; the final comparison by id makes the result
    // independent of the order of the list passed in.
    std::sort(board.begin(), board.end(),
              [](const Row& a, const Row& b)
              {
                  if (a.hitsScored != b.hitsScored)
                  {
                      return a.hitsScored > b.hitsScored;
                  }
                  if (a.timesHit != b.timesHit)
                  {
                      return a.timesHit < b.timesHit;
                  }
                  return a.player < b.player;
              });
    return board;
}
