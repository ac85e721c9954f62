/*
 * Keeps the one playing field: a Map, a Wall object for its borders and the size that the geometry
 * is worked out from. Build replaces whatever stood before, and Remove takes it down. The walls
 * live with the game manager, so the arena holds plain pointers that ForgetWall drops. With no
 * arena set, Holds accepts every point, EndOfPath finds no border and nothing is drawn.
 */
#include "Objects/Arena.h"

#include "Engine/AllocationFailure.h"
#include "Engine/RectangleShape.h"
#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"
#include "Objects/Map.h"
#include "Objects/Wall.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/PrimitiveType.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/Graphics/View.hpp>

#include <algorithm>
#include <cmath>

namespace
{
// The map's own border thickness: the walls are its borders' bodies.
constexpr float kBorder = 20.0f;
// A shade above the window's grey: seen, not in the way.
const sf::Color kGridColor(120, 120, 120, 255);

// Lines every kGridStep from the first at or after low, up to high.
void AddLines(sf::VertexArray& lines, float low, float high, bool vertical, float from, float to)
{
    // Starting from a multiple of the step ties the lines to the world, not to the view: with a
    // step of 100, a low of 250 starts at 300.
    for (float at = std::ceil(low / Arena::kGridStep) * Arena::kGridStep; at <= high;
         at += Arena::kGridStep)
    {
        const sf::Vector2f start = vertical ? sf::Vector2f(at, from) : sf::Vector2f(from, at);
        const sf::Vector2f end = vertical ? sf::Vector2f(at, to) : sf::Vector2f(to, at);
        lines.append(sf::Vertex(start, kGridColor));
        lines.append(sf::Vertex(end, kGridColor));
    }
}
} // namespace

Arena& Arena::Get()
{
    // Never destroyed: the game manager deletes the walls at exit, and each
    // wall tells the arena, whichever of the two static objects goes first.
    static Arena* const arena = new Arena();
    return *arena;
}

Arena::Arena() = default;

Arena::~Arena() = default;

bool Arena::Build(float width, float height)
{
    // Asking for the size already standing keeps the walls as they are.
    if (IsSet() && size.x == width && size.y == height)
    {
        return true;
    }
    // The old arena goes first, so a failure below leaves none at all.
    Remove();
    std::unique_ptr<Map> made(NewZeroed<Map>());
    if (made == nullptr)
    {
        ReportFailedAllocation("Map");
        return false;
    }
    if (!made->Init(width, height))
    {
        return false;
    }
    for (const std::unique_ptr<Vorn::RectangleShape>& border : made->GetBorders())
    {
        Wall* wall = NewZeroed<Wall>();
        if (wall == nullptr)
        {
            ReportFailedAllocation("Wall");
            continue;
        }
        // The wall gets its place and size before the game manager takes it over.
        wall->Init(border->GetPosition(Vector2<float>(0.0f, 0.0f)), border->GetSize());
        walls.push_back(wall);
        GameManager::GetInstance()->SpawnGameObject(wall);
    }
    map = std::move(made);
    size = Vector2<float>(width, height);
    return true;
}

void Arena::Remove()
{
    // The walk relies on Destroy not calling ForgetWall on the spot, which would erase from this
    // vector. A call that comes later finds the list empty and changes nothing.
    for (Wall* wall : walls)
    {
        wall->Destroy();
    }
    walls.clear();
    map.reset();
    size = Vector2<float>();
}

void Arena::ForgetWall(const Wall* wall)
{
    // Only the pointer is compared and the wall is never read, so one that is being destroyed can
    // be passed. An unknown wall changes nothing.
    walls.erase(std::remove(walls.begin(), walls.end(), wall), walls.end());
}

bool Arena::Holds(const Vector2<float>& point, float radius) const
{
    if (!IsSet())
    {
        return true;
    }
    // In an arena 1000 wide, a radius of 10 gives 20 + 10 = 30, so x may run from 30 to 970, both
    // included.
    const float low = kBorder + radius;
    return point.x >= low && point.y >= low && point.x <= size.x - low && point.y <= size.y - low;
}

bool Arena::EndOfPath(const Vector2<float>& from, const Vector2<float>& to, float radius,
                      Vector2<float>& end) const
{
    if (!IsSet())
    {
        return false;
    }
    // A path that begins outside the allowed area ends where it starts. Past this point each
    // border lies ahead of the move or right at it.
    if (!Holds(from, radius))
    {
        end = from;
        return true;
    }
    const float low = kBorder + radius;
    const Vector2<float> high(size.x - low, size.y - low);
    const Vector2<float> move = to - from;
    // The share of the move made before the circle first touches a border.
    float share = 1.0f;
    // An axis without movement is skipped, as it would divide by zero. With a limit of 970, a move
    // in x from 900 to 1040 gives 70 / 140 = 0.5; the smaller share of both axes wins.
    if (move.x != 0.0f)
    {
        share = std::min(share, ((move.x > 0.0f ? high.x : low) - from.x) / move.x);
    }
    if (move.y != 0.0f)
    {
        share = std::min(share, ((move.y > 0.0f ? high.y : low) - from.y) / move.y);
    }
    // A move that just reaches the border counts as free, and end stays untouched.
    if (share >= 1.0f)
    {
        return false;
    }
    end = from + move * std::max(share, 0.0f);
    return true;
}

void Arena::DrawFloor(sf::RenderWindow& window) const
{
    if (!IsSet())
    {
        return;
    }
    // Only the lines in sight: an arena may be a hundred thousand units wide.
    const sf::View& view = window.getView();
    const sf::Vector2f centre = view.getCenter();
    const sf::Vector2f half = view.getSize() / 2.0f;
    // The view is cut to the arena: a centre of 100 with a half width of 400 gives 0 to 500. A
    // view wholly outside leaves left above right, and no grid is drawn.
    const float left = std::max(0.0f, centre.x - half.x);
    const float right = std::min(size.x, centre.x + half.x);
    const float top = std::max(0.0f, centre.y - half.y);
    const float bottom = std::min(size.y, centre.y + half.y);
    if (left < right && top < bottom)
    {
        sf::VertexArray lines(sf::Lines);
        AddLines(lines, left, right, true, top, bottom);
        AddLines(lines, top, bottom, false, left, right);
        window.draw(lines);
    }
    // Drawn after the grid, so the map lies over its lines.
    map->Draw(&window);
}

void Arena::DrawMinimap(sf::RenderWindow& window, const Vector2<float>& player,
                        const std::vector<Vector2<float>>& others) const
{
    if (!IsSet())
    {
        return;
    }
    // This must be a copy: getView returns a reference to the window's current view, which the
    // next line replaces, and the game's view could not be put back.
    const sf::View gameView = window.getView();
    window.setView(window.getDefaultView());
    map->DrawMinimap(&window, player, others);
    window.setView(gameView);
}
