/*
 * Holds the state that the collision volumes share, and the parts of a test that are the same for
 * each shape. A test against a collider of unknown shape is dispatched on its stored type to the
 * matching overload, and the result ends up as a pair of opposite normals, one in each collider.
 * Init stores the parent and then takes the position through the virtual UpdatePosition; a derived
 * class such as RectangleCollider adds its size and type after that.
 */
#include "Engine/Collider.h"

#include "Engine/CircleCollider.h"
#include "Engine/RectangleCollider.h"

#include <algorithm>
#include <iostream>

namespace
{
// std::clamp tests the near edge first, then the far one, so a NaN anywhere
// gives what the search always gave. It requires near <= far, though, and a
// negative size breaks that: there the near edge still wins, as it always has.
float NearestOnSpan(float value, float nearEdge, float farEdge)
{
    if (farEdge < nearEdge)
    {
        // With the edges reversed, say near 10 and far 4, a value of 7 gives 10, while 12 is past
        // the near edge and gives 4.
        return value < nearEdge ? nearEdge : std::min(value, farEdge);
    }
    return std::clamp(value, nearEdge, farEdge);
}
} // namespace

Collider::Collider()
    : isInitialized(false), debugDraw(false), debugMargin(0.0f), debugColor(0, 0, 0, 0),
      parent(nullptr), colliderType(ColliderType::None), response(CollisionResponse::Passive),
      position(), normal()
{
    Uninit();
}

Collider::~Collider()
{
    Uninit();
}

void Collider::Uninit()
{
    isInitialized = false;
    parent = nullptr;
    position = Vector2<float>();
    normal = Vector2<float>();
    colliderType = ColliderType::None;
    response = CollisionResponse::Passive;
    debugDraw = false;
    debugMargin = 0.0f;
    debugColor = sf::Color(0, 0, 0, 0);
}

bool Collider::Init(Entity* newParent, CollisionResponse newResponse)
{
    if (isInitialized)
    {
        return false;
    }
    parent = newParent;
    // A refused null parent leaves isInitialized false, so Init can be called again with a real
    // one.
    if (parent == nullptr)
    {
        std::cerr << "Failed to assign pointer." << std::endl;
        return false;
    }
    // The derived override reads the parent, so the pointer has to be stored before this call.
    UpdatePosition();
    response = newResponse;
    debugColor = sf::Color(255, 0, 255, 255);
    isInitialized = true;
    return true;
}

// The virtual call has already settled this object's shape; the switch settles the other's. The
// casts rely on colliderType matching the real class, so a class must set no type but its own.
// `other` must not be null.
bool Collider::CheckCollision(Collider* other)
{
    switch (other->colliderType)
    {
    case ColliderType::Circle:
        return CheckCollision(static_cast<CircleCollider*>(other));
    case ColliderType::Rectangle:
        return CheckCollision(static_cast<RectangleCollider*>(other));
    case ColliderType::None:
        break;
    }
    return false;
}

void Collider::SetParentRadius(float)
{
    std::cout << "Error: SetParentRadius not available in this derived class" << std::endl;
}

void Collider::SetParentSize(const Vector2<float>&)
{
    std::cout << "Error: SetParentSize not available in this derived class" << std::endl;
}

void Collider::SetDebugDraw(float margin, bool enabled)
{
    debugMargin = margin;
    debugDraw = enabled;
}

void Collider::WriteNormals(Collider* self, Collider* other, const Vector2<float>& selfNormal)
{
    self->normal = selfNormal;
    other->normal = -selfNormal;
}

// Finds the point of the rectangle nearest to the centre and compares squared distances, which
// needs no square root. For a rectangle from (0, 0) to (10, 10) and a circle of radius 3 at (13,
// 5), that point is (10, 5) and 9 <= 9 is a hit, so touching counts. The circle gets the normal
// (1, 0), the rectangle (-1, 0).
bool Collider::CircleAgainstRectangle(CircleCollider* circle, RectangleCollider* rectangle)
{
    const Vector2<float>& center = circle->GetPosition();
    const Vector2<float> topLeft = rectangle->GetPosition();
    const Vector2<float> bottomRight = topLeft + rectangle->GetSize();

    const Vector2<float> nearestRecPoint(NearestOnSpan(center.x, topLeft.x, bottomRight.x),
                                         NearestOnSpan(center.y, topLeft.y, bottomRight.y));

    const double squaredDistance = center.SquaredDistance(nearestRecPoint);
    const double radius = static_cast<double>(circle->GetRadius());
    if (squaredDistance <= radius * radius)
    {
        Vector2<float> circleNormal = center - nearestRecPoint;
        // A centre inside the rectangle is its own nearest point, which leaves no direction to
        // normalise: the test is still a hit, but with zero normals.
        if (circleNormal != 0.0f)
        {
            circleNormal = circleNormal.Normalized();
        }
        WriteNormals(circle, rectangle, circleNormal);
        return true;
    }
    WriteNormals(circle, rectangle, Vector2<float>());
    return false;
}
