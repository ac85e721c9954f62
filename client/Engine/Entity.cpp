/*
 * Forwards placing, sizing, colouring and drawing to one owned shape, whose kind is decided by the
 * Init form that is called. Update turns velocity into a move and sends it through the virtual
 * SetPosition, so a derived class such as GameObject can record and report it. Destroy just sets a
 * flag for the owner to act on.
 */
#include "Engine/Entity.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/CircleShape.h"
#include "Engine/RectangleShape.h"
#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"

Entity::Entity() : markedForDestroy(false), isInitialized(false), isMoving(false), speed(0.0f)
{
    Uninit();
}

Entity::~Entity()
{
    Uninit();
}

// Drops the shape and clears the flag, so Init is accepted again afterwards. The destroy mark is
// kept.
void Entity::Uninit()
{
    shape.reset();
    velocity = Vector2<float>();
    isMoving = false;
    speed = 0.0f;
    isInitialized = false;
}

void Entity::Destroy()
{
    markedForDestroy = true;
}

bool Entity::Init(const Vector2<float>& position, const Vector2<float>& size,
                  const sf::Color& fillColor)
{
    if (isInitialized)
    {
        return false;
    }
    shape.reset(NewZeroed<Vorn::RectangleShape>());
    if (shape == nullptr)
    {
        ReportFailedAllocation("Vorn::RectangleShape");
        return false;
    }
    shape->Init(position, size);
    // The colour goes straight to the drawable, which does not exist until the shape's Init has
    // run, so these two calls cannot be swapped.
    shape->SetFillColor(fillColor);
    isInitialized = true;
    return true;
}

bool Entity::Init(const Vector2<float>& position, float radius, const sf::Color& fillColor)
{
    if (isInitialized)
    {
        return false;
    }
    shape.reset(NewZeroed<Vorn::CircleShape>());
    if (shape == nullptr)
    {
        ReportFailedAllocation("Vorn::CircleShape");
        return false;
    }
    shape->Init(position, radius);
    shape->SetFillColor(fillColor);
    isInitialized = true;
    return true;
}

void Entity::Update(float)
{
    // An entity at rest makes no SetPosition call, so a resting GameObject neither refreshes its
    // previous position nor reports a move.
    if (velocity == 0.0f)
    {
        return;
    }
    const Vector2<float> center = GetPosition(kCenterAnchor);
    // With a velocity of (100, 0) and a delta time of 0.02 the step is (2, 0), so a centre at (50,
    // 50) moves to (52, 50).
    const Vector2<float> step = velocity * GameManager::GetInstance()->GetDeltaTime();
    SetPosition(center + step, kCenterAnchor);
}

void Entity::Draw(sf::RenderWindow* window)
{
    if (shape != nullptr)
    {
        shape->Draw(window);
    }
}

void Entity::SetPosition(float x, float y, const Vector2<float>& origin)
{
    if (shape != nullptr)
    {
        shape->SetPosition(x, y, origin);
    }
}

// Ends in the virtual float form, so an override of that one also receives these calls.
void Entity::SetPosition(const Vector2<float>& position, const Vector2<float>& origin)
{
    SetPosition(position.x, position.y, origin);
}

// A rectangle does not support this: its shape logs the call and stays as it was. SetSize on a
// circle behaves the same way.
void Entity::SetRadius(float radius)
{
    if (shape != nullptr)
    {
        shape->SetRadius(radius);
    }
}

void Entity::SetSize(const Vector2<float>& size)
{
    if (shape != nullptr)
    {
        shape->SetSize(size);
    }
}

void Entity::SetFillColor(const sf::Color& fillColor)
{
    if (shape != nullptr)
    {
        shape->SetFillColor(fillColor);
    }
}

Vector2<float> Entity::GetPosition(const Vector2<float>& origin) const
{
    return shape != nullptr ? shape->GetPosition(origin) : Vector2<float>();
}

float Entity::GetRadius() const
{
    return shape != nullptr ? shape->GetRadius() : 0.0f;
}

Vector2<float> Entity::GetSize() const
{
    return shape != nullptr ? shape->GetSize() : Vector2<float>();
}

void Entity::SetVelocity(const Vector2<float>& newVelocity)
{
    velocity = newVelocity;
    // Kept in step here because GameObject's collision handling pushes back an object only while
    // it is moving.
    isMoving = velocity != 0.0f;
}
