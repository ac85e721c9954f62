/*
 * Keeps a rectangle's size in its SFML drawable and its top-left corner in the base class,
 * converting between that corner and whatever anchor the caller uses. Moving the shape just stores
 * the corner and raises a flag, and the base class's Draw passes it on.
 */
#include "Engine/RectangleShape.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <new>

Vorn::RectangleShape::RectangleShape() : isInitialized(false)
{
    Uninit();
}

Vorn::RectangleShape::~RectangleShape()
{
    Uninit();
}

void Vorn::RectangleShape::Uninit()
{
    sfShape.reset();
    isInitialized = false;
}

bool Vorn::RectangleShape::Init(const Vector2<float>& position, const Vector2<float>& size)
{
    if (isInitialized)
    {
        return false;
    }
    sfShape.reset(new (std::nothrow) sf::RectangleShape(size.ToSfVector()));
    if (sfShape == nullptr)
    {
        ReportFailedAllocation("sf::RectangleShape(size)");
        return false;
    }
    // SetPosition reads the size back from the drawable to turn the centre into a corner, so the
    // drawable must already exist with its final size.
    SetPosition(position, kCenterAnchor);
    SetSize(size);
    isInitialized = true;
    return true;
}

Vector2<float> Vorn::RectangleShape::GetPosition(const Vector2<float>& origin) const
{
    return position + origin * GetSize();
}

Vector2<float> Vorn::RectangleShape::GetSize() const
{
    if (sfShape == nullptr)
    {
        return Vector2<float>();
    }
    const sf::Vector2f size = sfShape->getSize();
    return Vector2<float>(size.x, size.y);
}

sf::RectangleShape* Vorn::RectangleShape::GetSfShape()
{
    return sfShape.get();
}

void Vorn::RectangleShape::SetPosition(float x, float y, const Vector2<float>& origin)
{
    const Vector2<float> size = GetSize();
    // A centre of (100, 50) with a size of (80, 40) is stored as the corner (60, 30); GetPosition
    // with the same anchor adds (40, 20) back.
    position = Vector2<float>(x - size.x * origin.x, y - size.y * origin.y);
    positionChanged = true;
}

void Vorn::RectangleShape::SetSize(const Vector2<float>& size)
{
    if (sfShape != nullptr)
    {
        sfShape->setSize(size.ToSfVector());
        positionChanged = true;
    }
}
