/*
 * Gives an arena border a solid body that blocks but neither draws nor reacts.
 */
#include "Objects/Wall.h"

#include "Objects/Arena.h"

#include <SFML/Graphics/Color.hpp>

namespace
{
const Vector2<float> kTopLeftAnchor(0.0f, 0.0f);
} // namespace

Wall::~Wall()
{
    // Runs even for a wall whose Init failed or was never called.
    Arena::Get().ForgetWall(this);
}

bool Wall::Init(const Vector2<float>& topLeft, const Vector2<float>& size)
{
    if (!GameObject::Init(topLeft, size, sf::Color(0, 255, 0, 255)))
    {
        return false;
    }
    SetPosition(topLeft, kTopLeftAnchor);
    SetCollisionResponse(CollisionResponse::Block);
    return true;
}

void Wall::Draw(sf::RenderWindow*) {}

void Wall::OnCollision(GameObject*, const Vector2<float>&) {}
