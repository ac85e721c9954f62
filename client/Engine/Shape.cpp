/*
 * Provides the drawing and styling that circle and rectangle wrappers share, plus fallbacks for
 * operations that fit just one of them. A derived class supplies the drawable through GetSfShape
 * and stores the corner in its SetPosition. Colours, outline and origin go to the drawable at
 * once, while the position waits for Draw.
 */
#include "Engine/Shape.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Shape.hpp>

#include <iostream>

Vorn::Shape::Shape() : position(), positionChanged(false) {}

Vorn::Shape::~Shape()
{
    position = Vector2<float>();
    positionChanged = false;
}

float Vorn::Shape::GetRadius() const
{
    std::cerr << "This is not a circle shape, cannot get radius.";
    return 0.0f;
}

std::size_t Vorn::Shape::GetPointCount() const
{
    std::cerr << "This is not a circle shape, cannot get pointCount.";
    return 0;
}

Vector2<float> Vorn::Shape::GetSize() const
{
    std::cerr << "This is not a rectangle shape, cannot get size.";
    return Vector2<float>();
}

void Vorn::Shape::SetRadius(float)
{
    std::cerr << "This is not a circle shape, cannot edit radius.";
}

void Vorn::Shape::SetPointCount(std::size_t)
{
    std::cerr << "This is not a circle shape, cannot edit pointCount.";
}

void Vorn::Shape::SetSize(const Vector2<float>&)
{
    std::cerr << "This is not a rectangle shape, cannot edit size.";
}

// CircleShape overrides the radius form and RectangleShape the size form, so an Init of the wrong
// kind ends in one of these fallbacks and creates no drawable.
bool Vorn::Shape::Init(const Vector2<float>&, const Vector2<float>&)
{
    std::cerr << "This is not a rectangle shape.";
    return false;
}

bool Vorn::Shape::Init(const Vector2<float>&, float)
{
    std::cerr << "This is not a circle shape.";
    return false;
}

// Leaves the anchor arithmetic to the derived float form, so it lives in one place per shape.
void Vorn::Shape::SetPosition(const Vector2<float>& newPosition, const Vector2<float>& origin)
{
    SetPosition(newPosition.x, newPosition.y, origin);
}

void Vorn::Shape::SetFillColor(const sf::Color& color)
{
    // A colour set before Init is dropped, not remembered, so styling has to follow a successful
    // Init.
    if (sf::Shape* drawable = GetSfShape())
    {
        drawable->setFillColor(color);
    }
}

void Vorn::Shape::SetOutlineColor(const sf::Color& color)
{
    if (sf::Shape* drawable = GetSfShape())
    {
        drawable->setOutlineColor(color);
    }
}

void Vorn::Shape::SetOutlineThickness(float thickness)
{
    if (sf::Shape* drawable = GetSfShape())
    {
        drawable->setOutlineThickness(thickness);
    }
}

void Vorn::Shape::SetOrigin(float x, float y)
{
    if (sf::Shape* drawable = GetSfShape())
    {
        // This is SFML's origin in the drawable's local units, not a relative anchor. Draw puts
        // that point on the stored corner, so an origin of (5, 0) shows the shape 5 units further
        // left while GetPosition answers as before.
        drawable->setOrigin(x, y);
    }
}

void Vorn::Shape::Draw(sf::RenderWindow* window)
{
    sf::Shape* drawable = GetSfShape();
    if (drawable == nullptr || window == nullptr)
    {
        return;
    }
    // Several moves between two draws cost one update of the drawable. The flag is cleared after
    // the null checks, so a skipped draw does not lose a pending move.
    if (positionChanged)
    {
        drawable->setPosition(position.ToSfVector());
        positionChanged = false;
    }
    window->draw(*drawable);
}
