/*
 * Wraps an sf::CircleShape and keeps its position as the top-left corner of the bounding box.
 * SetPosition turns an anchored point into that corner and GetPosition turns it back, both using
 * the SFML shape's current radius. Until Init succeeds there is no SFML shape, and radius and
 * point count read as 0.
 */
#include "Engine/CircleShape.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <new>

Vorn::CircleShape::CircleShape() : isInitialized(false)
{
    Uninit();
}

Vorn::CircleShape::~CircleShape()
{
    Uninit();
}

void Vorn::CircleShape::Uninit()
{
    sfShape.reset();
    isInitialized = false;
}

bool Vorn::CircleShape::Init(const Vector2<float>& position, float radius)
{
    if (isInitialized)
    {
        return false;
    }
    sfShape.reset(new (std::nothrow) sf::CircleShape(radius, 30));
    if (sfShape == nullptr)
    {
        // isInitialized is still false here, so Init can be tried again.
        ReportFailedAllocation("sf::CircleShape(radius)");
        return false;
    }
    // Needs the shape created above, whose radius it reads: radius 20 centred on (100, 100) stores
    // (80, 80).
    SetPosition(position, kCenterAnchor);
    SetRadius(radius);
    isInitialized = true;
    return true;
}

Vector2<float> Vorn::CircleShape::GetPosition(const Vector2<float>& origin) const
{
    const float diameter = 2.0f * GetRadius();
    return position + origin * diameter;
}

float Vorn::CircleShape::GetRadius() const
{
    return sfShape != nullptr ? sfShape->getRadius() : 0.0f;
}

std::size_t Vorn::CircleShape::GetPointCount() const
{
    return sfShape != nullptr ? sfShape->getPointCount() : 0;
}

sf::CircleShape* Vorn::CircleShape::GetSfShape()
{
    return sfShape.get();
}

void Vorn::CircleShape::SetPosition(float x, float y, const Vector2<float>& origin)
{
    const float diameter = 2.0f * GetRadius();
    position = Vector2<float>(x - diameter * origin.x, y - diameter * origin.y);
    positionChanged = true;
}

// The stored corner stays put, so the centre shifts: growing from 20 to 30 moves it 10 units along
// both axes.
void Vorn::CircleShape::SetRadius(float radius)
{
    if (sfShape != nullptr)
    {
        sfShape->setRadius(radius);
    }
}

void Vorn::CircleShape::SetPointCount(std::size_t count)
{
    if (sfShape != nullptr)
    {
        sfShape->setPointCount(count);
    }
}
