/*
 * Tests an axis-aligned box against boxes and circles, using its own copies of the parent's corner
 * and size. UpdatePosition and SetParentSize refresh those copies, and GameObject calls them after
 * moving or resizing its shape; a test does not look at the parent itself.
 */
#include "Engine/RectangleCollider.h"

#include "Engine/CircleCollider.h"
#include "Engine/Entity.h"

#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>

RectangleCollider::RectangleCollider() : isInitialized(false), size()
{
    Uninit();
}

RectangleCollider::~RectangleCollider()
{
    Uninit();
}

void RectangleCollider::Uninit()
{
    isInitialized = false;
    size = Vector2<float>();
}

bool RectangleCollider::Init(Entity* newParent, CollisionResponse newResponse)
{
    // The base Init has to succeed first, since it stores the parent whose size is read below.
    if (isInitialized || !Collider::Init(newParent, newResponse))
    {
        return false;
    }
    size = parent->GetSize();
    colliderType = ColliderType::Rectangle;
    isInitialized = true;
    return true;
}

bool RectangleCollider::CheckCollision(RectangleCollider* other)
{
    const Vector2<float>& otherPos = other->position;
    const Vector2<float>& otherSize = other->size;
    const bool overlapping =
        position.x + size.x > otherPos.x && otherPos.x + otherSize.x > position.x &&
        position.y + size.y > otherPos.y && otherPos.y + otherSize.y > position.y;
    if (!overlapping)
    {
        WriteNormals(this, other, Vector2<float>());
        return false;
    }

    // On each axis the overlap is the shorter way out. For 10 by 10 boxes at (0, 0) and (8, 3),
    // overlapX is min(2, 18) = 2 and overlapY is min(7, 13) = 7, so they met sideways: this box
    // gets (-1, 0) and the other (1, 0).
    const float overlapX =
        std::min(position.x + size.x - otherPos.x, otherPos.x + otherSize.x - position.x);
    const float overlapY =
        std::min(position.y + size.y - otherPos.y, otherPos.y + otherSize.y - position.y);
    // The shallower overlap is the side they met on; a tie counts as vertical.
    Vector2<float> selfNormal;
    if (overlapY > overlapX)
    {
        selfNormal.x = otherPos.x > position.x ? -1.0f : 1.0f;
    }
    else
    {
        selfNormal.y = otherPos.y > position.y ? -1.0f : 1.0f;
    }
    WriteNormals(this, other, selfNormal);
    return true;
}

bool RectangleCollider::CheckCollision(CircleCollider* other)
{
    // The normals are written into the colliders themselves, so handing the circle over first does
    // not swap the result.
    return CircleAgainstRectangle(other, this);
}

void RectangleCollider::SetParentSize(const Vector2<float>& newSize)
{
    // RectangleShape keeps its top-left corner when resized, so the position needs no refresh
    // here.
    size = newSize;
}

void RectangleCollider::Draw(sf::RenderWindow* window)
{
    if (!debugDraw || window == nullptr)
    {
        return;
    }
    // Placing the outline by its centre spreads the margin evenly: a box 10 wide with a margin of
    // 4 is drawn 14 wide, 2 more on each side.
    const Vector2<float> pos = position + size / 2.0f;
    const Vector2<float> outlineSize = size + debugMargin;
    sf::RectangleShape rectangle(outlineSize.ToSfVector());
    rectangle.setOrigin((outlineSize / 2.0f).ToSfVector());
    rectangle.setPosition(pos.ToSfVector());
    rectangle.setFillColor(sf::Color(0, 0, 0, 0));
    rectangle.setOutlineThickness(1.0f);
    rectangle.setOutlineColor(debugColor);
    window->draw(rectangle);
}

void RectangleCollider::UpdatePosition()
{
    // Needs the parent to be set; Collider::Init stores it before its own call to this.
    position = parent->GetPosition(Vector2<float>(0.0f, 0.0f));
}
