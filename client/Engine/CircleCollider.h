/*
 * Declares the circular collider, which must be given a parent through Init before its tests,
 * since they read the parent's radius.
 */
#pragma once

#include "Engine/Collider.h"

class CircleCollider : public Collider
{
public:
    CircleCollider();
    ~CircleCollider() override;

    using Collider::CheckCollision;

    bool Init(Entity* parent, CollisionResponse response) override;
    bool CheckCollision(RectangleCollider* other) override;
    // Circles that exactly touch do not collide.
    bool CheckCollision(CircleCollider* other) override;
    void SetParentRadius(float newRadius) override;
    void Draw(sf::RenderWindow* window) override;
    void UpdatePosition() override;

    float GetRadius() const { return radius; }

private:
    void Uninit();

    bool isInitialized;
    // Copied from the parent at Init, then changed only through SetParentRadius; sizes the debug
    // outline.
    float radius;
};
