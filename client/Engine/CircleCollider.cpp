/*
 * Tests a parent entity's circle against other colliders and can draw its outline for debugging.
 * UpdatePosition copies the parent's centre into position, which the circle test and Draw read, so
 * it must run after the parent moves and before either of them. Rectangles go to the shared
 * CircleAgainstRectangle.
 */
#include "Engine/CircleCollider.h"

#include "Engine/CenterAnchor.h"
#include "Engine/Entity.h"
#include "Engine/RectangleCollider.h"

#include <SFML/Graphics/CircleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

CircleCollider::CircleCollider() : isInitialized(false), radius(0.0f)
{
    Uninit();
}

CircleCollider::~CircleCollider()
{
    Uninit();
}

void CircleCollider::Uninit()
{
    isInitialized = false;
    radius = 0.0f;
}

bool CircleCollider::Init(Entity* newParent, CollisionResponse newResponse)
{
    // A second Init stops here before the base class is touched.
    if (isInitialized || !Collider::Init(newParent, newResponse))
    {
        return false;
    }
    radius = parent->GetRadius();
    colliderType = ColliderType::Circle;
    isInitialized = true;
    return true;
}

bool CircleCollider::CheckCollision(RectangleCollider* other)
{
    return CircleAgainstRectangle(this, other);
}

bool CircleCollider::CheckCollision(CircleCollider* other)
{
    // The parents' shapes give the radii, not the stored `radius` fields.
    const float radiusSum = parent->GetRadius() + other->parent->GetRadius();
    const double squaredDistance = position.SquaredDistance(other->position);
    // Comparing squares avoids a square root. Two radii of 20 give 1600: centres 39 apart (1521)
    // collide, centres 40 apart (1600) do not.
    if (static_cast<double>(radiusSum * radiusSum) > squaredDistance)
    {
        Vector2<float> selfNormal = position - other->position;
        // Coinciding centres give no direction to normalize; the collision is still reported.
        if (selfNormal != 0.0f)
        {
            selfNormal = selfNormal.Normalized();
        }
        WriteNormals(this, other, selfNormal);
        return true;
    }
    // A miss writes normals too, replacing those of an earlier hit.
    WriteNormals(this, other, Vector2<float>());
    return false;
}

void CircleCollider::SetParentRadius(float newRadius)
{
    radius = newRadius;
}

void CircleCollider::Draw(sf::RenderWindow* window)
{
    if (!debugDraw || window == nullptr)
    {
        return;
    }
    const float outlineRadius = radius + debugMargin;
    sf::CircleShape circle(outlineRadius, 30);
    circle.setOrigin(outlineRadius, outlineRadius);
    circle.setPosition(position.ToSfVector());
    circle.setFillColor(sf::Color(0, 0, 0, 0));
    circle.setOutlineThickness(1.0f);
    circle.setOutlineColor(debugColor);
    window->draw(circle);
}

void CircleCollider::UpdatePosition()
{
    position = parent->GetPosition(kCenterAnchor);
}
