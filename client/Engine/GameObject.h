#pragma once

#include "Engine/CollisionResponse.h"
#include "Engine/Entity.h"

#include <memory>

class Collider;

// An entity with a collider kept in step with its shape. A moving Block object
// that runs into something steps back towards where it was, and every move of
// the local player is reported to the server.
class GameObject : public Entity
{
public:
    GameObject();
    ~GameObject() override;

    // Both forms also create the matching collider, Passive.
    bool Init(const Vector2<float>& position, const Vector2<float>& size,
              const sf::Color& fillColor) override;
    bool Init(const Vector2<float>& position, float radius, const sf::Color& fillColor) override;
    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    // Records the previous centre (unless a collision is being resolved),
    // moves, reports the move and moves the collider.
    void SetPosition(float x, float y, const Vector2<float>& origin) override;
    void SetPosition(const Vector2<float>& position, const Vector2<float>& origin) override;
    void SetRadius(float radius) override;
    void SetSize(const Vector2<float>& size) override;
    // `collisionNormal` points from this object towards `other`.
    virtual void OnCollision(GameObject* other, const Vector2<float>& collisionNormal);
    // Whether the collision pass tests this object against `other` at all;
    // both sides must agree.
    virtual bool CanCollideWith(const GameObject* other) const;

    void Uninit();
    Collider* GetCollider() const { return collider.get(); }
    CollisionResponse GetCollisionResponse() const;
    void SetCollisionResponse(CollisionResponse response);
    const Vector2<float>& GetPreviousPosition() const { return previousPosition; }
    bool HasCollided() const { return hasCollided; }

private:
    bool isInitialized;
    // Set by OnCollision until the end of the next update; while set, moves
    // keep the previous position they would otherwise refresh.
    bool hasCollided;
    std::unique_ptr<Collider> collider;
    Vector2<float> previousPosition;
};
