#pragma once

#include "Engine/GameObject.h"

// The body of one border of the arena: a Block rectangle the local player is
// pushed back by, as by any collider. It neither moves nor shows: the map
// draws the borders.
class Wall : public GameObject
{
public:
    Wall() = default;
    // Leaves the arena's list: whoever deletes a wall, the arena never
    // names it again.
    ~Wall() override;

    using GameObject::Init;
    // A rectangle from topLeft, of the given size, Block.
    bool Init(const Vector2<float>& topLeft, const Vector2<float>& size);

    void Draw(sf::RenderWindow* window) override;
    // Nothing moves a wall.
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;
};
