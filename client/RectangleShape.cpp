/*
 * Wraps an SFML rectangle behind null checks and stores its place as a top-left corner. Init
 * creates the SFML shape and Uninit drops it; without a shape the size and colour setters do
 * nothing. A new position is kept here and handed to SFML in Draw, when positionChanged is set, so
 * the SFML shape's own position can be out of date until then.
 */
#include "RectangleShape.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>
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

// position is the rectangle's centre. A second call without Uninit between them fails and leaves
// the shape as it is.
bool Vorn::RectangleShape::Init(const Vector2<float>& position, const Vector2<float>& size)
{
    if (isInitialized)
    {
        return false;
    }
    sfShape.reset(new (std::nothrow) sf::RectangleShape(size.ToSfVector()));
    if (sfShape == nullptr)
    {
        std::cerr << "Failed to allocate memory for "
                  << "sf::RectangleShape(size)" << std::endl;
        return false;
    }
    // The shape already has its size, which the origin needs: centre (100, 50) and size (40, 20)
    // store the corner (80, 40).
    SetPosition(position, Vector2<float>(0.5f, 0.5f));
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

void Vorn::RectangleShape::SetPosition(const Vector2<float>& newPosition,
                                       const Vector2<float>& origin)
{
    SetPosition(newPosition.x, newPosition.y, origin);
}

void Vorn::RectangleShape::SetPosition(float x, float y, const Vector2<float>& origin)
{
    const Vector2<float> size = GetSize();
    position = Vector2<float>(x - size.x * origin.x, y - size.y * origin.y);
    positionChanged = true;
}

// The stored corner stays put, so a rectangle placed by its centre must be placed again after a
// resize.
void Vorn::RectangleShape::SetSize(const Vector2<float>& size)
{
    if (sfShape != nullptr)
    {
        sfShape->setSize(size.ToSfVector());
        positionChanged = true;
    }
}

void Vorn::RectangleShape::SetFillColor(const sf::Color& color)
{
    if (sfShape != nullptr)
    {
        sfShape->setFillColor(color);
    }
}

void Vorn::RectangleShape::SetOutlineColor(const sf::Color& color)
{
    if (sfShape != nullptr)
    {
        sfShape->setOutlineColor(color);
    }
}

void Vorn::RectangleShape::SetOutlineThickness(float thickness)
{
    if (sfShape != nullptr)
    {
        sfShape->setOutlineThickness(thickness);
    }
}

// SFML's own origin, in local units: not the fraction of the size that SetPosition takes, and not
// counted by GetPosition.
void Vorn::RectangleShape::SetOrigin(float x, float y)
{
    if (sfShape != nullptr)
    {
        sfShape->setOrigin(x, y);
    }
}

void Vorn::RectangleShape::Draw(sf::RenderWindow* window)
{
    if (sfShape == nullptr || window == nullptr)
    {
        return;
    }
    if (positionChanged)
    {
        sfShape->setPosition(position.ToSfVector());
        positionChanged = false;
    }
    window->draw(*sfShape);
}
