/*
 * Keeps each id in the member list of one cell, with a map from id to cell and slot so that moving
 * or removing it needs no search. Place and Remove must change both together, since each slot in
 * the map has to point at its own member. CollectWithin picks the block of cells around a point
 * and leaves the exact answer to Within.
 */
#include "Relay/NearbyGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
std::size_t CellCount(float length, float cellSize)
{
    // A partly filled last cell counts: 1000 over 300 gives 4.
    const float count = std::ceil(length / cellSize);
    return count < 1.0f ? 1 : static_cast<std::size_t>(count);
}

// Monotonic in the coordinate, so a square of cells found from clamped
// corners still holds every clamped member inside it.
std::size_t ClampedIndex(float coordinate, float cellSize, std::size_t count)
{
    const float index = std::floor(coordinate / cellSize);
    // Written as a negation so that NaN lands in cell 0 along with zero and negatives.
    if (!(index > 0.0f))
    {
        return 0;
    }
    // Compared as floats before the cast, because converting a value too large for the integer
    // type is undefined.
    if (index >= static_cast<float>(count - 1))
    {
        return count - 1;
    }
    return static_cast<std::size_t>(index);
}
} // namespace

NearbyGrid::NearbyGrid(float cellSize, float width, float height)
{
    const float side = std::max(width, height);
    // An arena 100000 wide with cells of 300 asked for gets cells of 390.625, which makes 256 a
    // side.
    this->cellSize = std::max(cellSize, side / static_cast<float>(kMostCellsPerSide));
    columns = CellCount(width, this->cellSize);
    rows = CellCount(height, this->cellSize);
    cells.resize(columns * rows);
}

std::size_t NearbyGrid::Column(float x) const
{
    return ClampedIndex(x, cellSize, columns);
}

std::size_t NearbyGrid::Row(float y) const
{
    return ClampedIndex(y, cellSize, rows);
}

void NearbyGrid::Place(std::uint64_t id, Vector2<float> position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
    {
        Remove(id);
        return;
    }
    const std::size_t cell = Row(position.y) * columns + Column(position.x);
    const auto found = places.find(id);
    if (found != places.end() && found->second.cell == cell)
    {
        cells[cell][found->second.slot].position = position;
        return;
    }
    if (found != places.end())
    {
        // This ends the iterator found, and may reorder the old cell, so the new slot is worked
        // out only afterwards.
        Remove(id);
    }
    std::vector<Member>& members = cells[cell];
    // The size before the push is the slot the new member will get.
    places[id] = Where{cell, members.size()};
    members.push_back(Member{id, position});
}

void NearbyGrid::Remove(std::uint64_t id)
{
    const auto found = places.find(id);
    if (found == places.end())
    {
        return;
    }
    // The last member takes the leaver's slot.
    std::vector<Member>& members = cells[found->second.cell];
    const std::size_t slot = found->second.slot;
    if (slot + 1 != members.size())
    {
        members[slot] = members.back();
        // Removing A from A, B, C leaves C, B, so C's slot changes from 2 to 0.
        places[members[slot].id].slot = slot;
    }
    members.pop_back();
    places.erase(id);
}

void NearbyGrid::CollectWithin(Vector2<float> centre, float radius,
                               std::vector<std::uint64_t>& out) const
{
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !(radius >= 0.0f))
    {
        return;
    }
    // With cells of 300, a centre at 450 and a radius of 300 cover columns 0 to 2.
    const std::size_t firstColumn = Column(centre.x - radius);
    const std::size_t lastColumn = Column(centre.x + radius);
    const std::size_t firstRow = Row(centre.y - radius);
    const std::size_t lastRow = Row(centre.y + radius);
    for (std::size_t row = firstRow; row <= lastRow; ++row)
    {
        for (std::size_t column = firstColumn; column <= lastColumn; ++column)
        {
            for (const Member& member : cells[row * columns + column])
            {
                // The block of cells reaches beyond the circle, and edge cells also hold positions
                // outside the arena, so each member is measured.
                if (Within(member.position, centre, radius))
                {
                    out.push_back(member.id);
                }
            }
        }
    }
}

bool NearbyGrid::Within(Vector2<float> a, Vector2<float> b, float radius)
{
    // Comparing squares avoids a root, but hides the sign of the radius, which callers must keep
    // from being negative.
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    // False for a point that is not finite: it is near nothing.
    return dx * dx + dy * dy <= static_cast<double>(radius) * radius;
}
