/*
 * Flies a shot in a straight line and destroys it on whichever comes first: the end of its
 * lifetime, a border on its path, or a collision. Init stores the flight values that each Update
 * reads to age and move the shot. The owner is set apart from Init and only filters collisions.
 */
#include "Objects/Projectile.h"

#include "Engine/CenterAnchor.h"
#include "Objects/Arena.h"

#include <SFML/Graphics/Color.hpp>

Projectile::Projectile()
    : isInitialized(false), projectileSpeed(0.0f), lifeTime(0.0f), elapsedTime(0.0f), owner(nullptr)
{
    Uninit();
}

Projectile::~Projectile()
{
    Uninit();
}

void Projectile::Uninit()
{
    isInitialized = false;
    direction = Vector2<float>();
    projectileSpeed = 0.0f;
    lifeTime = 0.0f;
    elapsedTime = 0.0f;
    owner = nullptr;
}

bool Projectile::Init(const Vector2<float>& position, const Vector2<float>& newDirection,
                      float speed, float newLifeTime)
{
    // A second call fails inside the entity's own Init.
    if (!GameObject::Init(position, kRadius, sf::Color(255, 0, 0, 255)))
    {
        return false;
    }
    // Reached only when the base Init succeeds, so a refused second call leaves a flying shot's
    // values alone.
    direction = newDirection;
    projectileSpeed = speed;
    lifeTime = newLifeTime;
    elapsedTime = 0.0f;
    isInitialized = true;
    return true;
}

void Projectile::Update(float deltaTime)
{
    elapsedTime += deltaTime;
    if (elapsedTime >= lifeTime)
    {
        Destroy();
    }
    // With direction (1, 0), speed 300 and deltaTime 0.1 the centre moves 30 units; a longer
    // direction makes a faster shot.
    const Vector2<float> position = GetPosition(kCenterAnchor);
    Vector2<float> newPosition = position + (direction * projectileSpeed) * deltaTime;
    // A shot ends where it meets a border of the arena, on every client alike.
    if (Arena::Get().EndOfPath(position, newPosition, kRadius, newPosition))
    {
        Destroy();
    }
    SetPosition(newPosition, kCenterAnchor);
}

void Projectile::Draw(sf::RenderWindow* window)
{
    GameObject::Draw(window);
}

void Projectile::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    GameObject::OnCollision(other, collisionNormal);
    Destroy();
}

bool Projectile::CanCollideWith(const GameObject* other) const
{
    // With no owner set, every non-null object passes.
    return other != owner;
}
