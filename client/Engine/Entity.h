#pragma once

#include "Util/Vector2.h"

#include <memory>

namespace sf
{
class Color;
class RenderWindow;
} // namespace sf

namespace Vorn
{
class Shape;
}

// Anything that lives in the game: one owned shape, moved by a velocity each
// frame. Positions are world coordinates read and written at an anchor of the
// shape's bounding box; the engine itself uses the centre (0.5, 0.5). Without
// a shape the forwarding operations answer zero and change nothing.
class Entity
{
public:
    Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    virtual ~Entity();
    // Marks the entity; the game manager removes and deletes it.
    virtual void Destroy();
    // `position` is the centre. A second Init of either form is refused.
    virtual bool Init(const Vector2<float>& position, const Vector2<float>& size,
                      const sf::Color& fillColor);
    virtual bool Init(const Vector2<float>& position, float radius, const sf::Color& fillColor);
    // Moves by velocity times the game manager's delta time; the argument is
    // the same value and goes unused.
    virtual void Update(float deltaTime);
    virtual void Draw(sf::RenderWindow* window);
    virtual void SetPosition(float x, float y, const Vector2<float>& origin);
    virtual void SetPosition(const Vector2<float>& position, const Vector2<float>& origin);
    virtual void SetRadius(float radius);
    virtual void SetSize(const Vector2<float>& size);
    void SetFillColor(const sf::Color& fillColor);

    void Uninit();
    Vector2<float> GetPosition(const Vector2<float>& origin) const;
    float GetRadius() const;
    Vector2<float> GetSize() const;
    const Vector2<float>& GetVelocity() const { return velocity; }
    void SetVelocity(const Vector2<float>& newVelocity);
    bool IsMoving() const { return isMoving; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float newSpeed) { speed = newSpeed; }
    bool IsMarkedForDestroy() const { return markedForDestroy; }

private:
    bool markedForDestroy;
    bool isInitialized;
    bool isMoving; // velocity is not exactly (0, 0)
    Vector2<float> velocity;
    float speed;
    std::unique_ptr<Vorn::Shape> shape;
};
