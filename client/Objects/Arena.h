#pragma once

#include "Util/Vector2.h"

#include <memory>
#include <vector>

namespace sf
{
class RenderWindow;
}

class Map;
class Wall;

// The arena the server announced, as this client plays in it: the map (its
// borders and its minimap), a body for each border, a faint grid on the floor
// so that a player sees its own movement, and the limit every shot ends at.
// Without one, the world is an open plane. Main thread only.
class Arena
{
public:
    // Grid lines this far apart, in world units.
    static constexpr float kGridStep = 100.0f;

    static Arena& Get();

    // Builds the arena anew at that size (the same size keeps the one there).
    // False when its map could not be made: then there is none.
    bool Build(float width, float height);
    // Back to the open plane; the walls leave the game at the next update.
    void Remove();
    // A wall is being deleted (by the game manager, which owns it).
    void ForgetWall(const Wall* wall);
    bool IsSet() const { return map != nullptr; }
    Vector2<float> GetSize() const { return size; }

    // Whether a circle of that radius at point touches no border and lies
    // inside; always true without an arena.
    bool Holds(const Vector2<float>& point, float radius) const;
    // Where a circle of that radius moving from `from` to `to` first touches
    // a border (at `from` itself when it starts on one or outside): true with
    // `end` set there; false when its whole way is clear, or there is no
    // arena.
    bool EndOfPath(const Vector2<float>& from, const Vector2<float>& to, float radius,
                   Vector2<float>& end) const;

    // Under the objects, in the world's view: the floor's grid, then the
    // borders.
    void DrawFloor(sf::RenderWindow& window) const;
    // Over everything, in the window's own view: the map's minimap with a red
    // marker for each other player, then the local player's.
    void DrawMinimap(sf::RenderWindow& window, const Vector2<float>& player,
                     const std::vector<Vector2<float>>& others) const;

private:
    Arena();
    ~Arena();

    std::unique_ptr<Map> map;
    // Owned by the game manager once spawned.
    std::vector<Wall*> walls;
    Vector2<float> size;
};
