#pragma once

#include "Engine/ColliderType.h"
#include "Engine/CollisionResponse.h"
#include "Util/Vector2.h"

#include <SFML/Graphics/Color.hpp>

namespace sf
{
class RenderWindow;
}

class Entity;
class CircleCollider;
class RectangleCollider;

// The collision volume of one game object. It follows its parent's shape and
// never owns the parent. Every test writes a normal into both colliders, hit
// or miss; after a hit each normal points away from the other collider, so the
// normal an object reads from the other collider points towards the obstacle.
class Collider
{
public:
    Collider();
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    virtual ~Collider();
    virtual bool Init(Entity* parent, CollisionResponse response);
    virtual bool CheckCollision(RectangleCollider* other) = 0;
    virtual bool CheckCollision(CircleCollider* other) = 0;
    // A collider without a shape is a miss and leaves both normals as they were.
    virtual bool CheckCollision(Collider* other);
    virtual void SetParentRadius(float radius);
    virtual void SetParentSize(const Vector2<float>& size);
    virtual void Draw(sf::RenderWindow* window) = 0;
    virtual void UpdatePosition() = 0;

    const Vector2<float>& GetNormal() const { return normal; }
    CollisionResponse GetResponse() const { return response; }
    void SetResponse(CollisionResponse newResponse) { response = newResponse; }
    void SetDebugDraw(float margin, bool enabled);
    ColliderType GetColliderType() const { return colliderType; }
    // Circle: the centre; rectangle: the top-left corner.
    const Vector2<float>& GetPosition() const { return position; }

protected:
    // One test's outcome: `self` gets `selfNormal`, `other` its negation.
    static void WriteNormals(Collider* self, Collider* other, const Vector2<float>& selfNormal);
    // The circle-against-rectangle test, the same whichever side starts it.
    static bool CircleAgainstRectangle(CircleCollider* circle, RectangleCollider* rectangle);

    bool isInitialized;
    bool debugDraw;
    float debugMargin;
    sf::Color debugColor;
    Entity* parent;
    ColliderType colliderType;
    CollisionResponse response;
    Vector2<float> position;
    Vector2<float> normal;

private:
    void Uninit();
};
