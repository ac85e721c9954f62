#pragma once

#include "Util/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Where the players are, as a uniform grid of square cells over the arena,
// so that finding those within a distance looks at the few cells around a
// point instead of at every player. A cell is at least the distance usually
// asked for, so a query looks at a few cells a side; on a large arena the
// cells grow so that there are at most kMostCellsPerSide a side. A position
// outside the arena counts in the nearest edge cell: still found, only
// looked at more often. Receive thread only.
class NearbyGrid
{
public:
    static constexpr std::size_t kMostCellsPerSide = 256;

    NearbyGrid(float cellSize, float width, float height);

    // Puts the id at the position, or takes it out when the position is not
    // a finite point: such a player is far from everyone.
    void Place(std::uint64_t id, Vector2<float> position);
    void Remove(std::uint64_t id);
    std::size_t Size() const { return places.size(); }

    // Appends every id whose position lies within radius of centre (the
    // boundary included), in no particular order.
    void CollectWithin(Vector2<float> centre, float radius, std::vector<std::uint64_t>& out) const;

    // The one distance rule of the grid and of whoever asks it: finite
    // points, the boundary included, reckoned in double so that it does not
    // move with float rounding far from zero.
    static bool Within(Vector2<float> a, Vector2<float> b, float radius);

private:
    struct Member
    {
        std::uint64_t id = 0;
        Vector2<float> position;
    };
    struct Where
    {
        std::size_t cell = 0;
        std::size_t slot = 0;
    };

    // Clamped to the grid, whatever the coordinate.
    std::size_t Column(float x) const;
    std::size_t Row(float y) const;

    float cellSize;
    std::size_t columns;
    std::size_t rows;
    std::vector<std::vector<Member>> cells;
    std::unordered_map<std::uint64_t, Where> places;
};
