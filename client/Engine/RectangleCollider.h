#pragma once

#include "Engine/Collider.h"

// Axis-aligned; `position` is the top-left corner.
class RectangleCollider : public Collider
{
public:
    RectangleCollider();
    ~RectangleCollider() override;

    using Collider::CheckCollision;

    bool Init(Entity* parent, CollisionResponse response) override;
    // Rectangles that only share an edge do not collide.
    bool CheckCollision(RectangleCollider* other) override;
    bool CheckCollision(CircleCollider* other) override;
    void SetParentSize(const Vector2<float>& newSize) override;
    void Draw(sf::RenderWindow* window) override;
    void UpdatePosition() override;

    const Vector2<float>& GetSize() const { return size; }

private:
    void Uninit();

    bool isInitialized;
    Vector2<float> size;
};
