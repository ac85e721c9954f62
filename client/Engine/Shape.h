#pragma once

#include "Util/Vector2.h"

#include <cstddef>

namespace sf
{
class Color;
class RenderWindow;
class Shape;
} // namespace sf

namespace Vorn
{
// A drawable circle or rectangle placed by a relative anchor of its bounding
// box: (0, 0) the top-left corner, (0.5, 0.5) the centre, (1, 1) the
// bottom-right corner. The wrapper keeps the top-left corner itself and hands
// it to the drawable only when drawing. Operations that do not apply to a kind
// of shape complain on the error stream and return a neutral value. The
// drawable's own settings go through GetSfShape; before Init there is no
// drawable and they do nothing.
class Shape
{
public:
    Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    virtual ~Shape();
    virtual Vector2<float> GetPosition(const Vector2<float>& origin) const = 0;
    virtual float GetRadius() const;
    virtual std::size_t GetPointCount() const;
    virtual Vector2<float> GetSize() const;
    virtual sf::Shape* GetSfShape() = 0;
    virtual void SetPosition(const Vector2<float>& position, const Vector2<float>& origin);
    virtual void SetPosition(float x, float y, const Vector2<float>& origin) = 0;
    virtual void SetRadius(float radius);
    virtual void SetPointCount(std::size_t count);
    virtual void SetSize(const Vector2<float>& size);
    virtual void SetFillColor(const sf::Color& color);
    virtual void SetOutlineColor(const sf::Color& color);
    virtual void SetOutlineThickness(float thickness);
    virtual void SetOrigin(float x, float y);
    virtual bool Init(const Vector2<float>& position, const Vector2<float>& size);
    virtual bool Init(const Vector2<float>& position, float radius);
    virtual void Draw(sf::RenderWindow* window);

protected:
    Vector2<float> position; // top-left corner of the bounding box, world units
    bool positionChanged;    // the drawable has not been given `position` yet
};
} // namespace Vorn
