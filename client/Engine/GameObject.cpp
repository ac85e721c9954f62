#include "Engine/GameObject.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/CircleCollider.h"
#include "Engine/RectangleCollider.h"
#include "Engine/ZeroedAllocation.h"
#include "Net/NetworkingComponentClient.h"
#include "Util/MiscUtils.h"
#include "Util/ProgramSettings.h"

#include <cmath>

GameObject::GameObject() : isInitialized(false), hasCollided(false)
{
    Uninit();
}

GameObject::~GameObject()
{
    Uninit();
}

void GameObject::Uninit()
{
    collider.reset();
    isInitialized = false;
    previousPosition = Vector2<float>();
}

bool GameObject::Init(const Vector2<float>& position, const Vector2<float>& size,
                      const sf::Color& fillColor)
{
    if (!Entity::Init(position, size, fillColor))
    {
        return false;
    }
    collider.reset(NewZeroed<RectangleCollider>());
    if (collider == nullptr)
    {
        ReportFailedAllocation("RectangleCollider");
        return false;
    }
    collider->Init(this, CollisionResponse::Passive);
    isInitialized = true;
    return true;
}

bool GameObject::Init(const Vector2<float>& position, float radius, const sf::Color& fillColor)
{
    if (!Entity::Init(position, radius, fillColor))
    {
        return false;
    }
    collider.reset(NewZeroed<CircleCollider>());
    if (collider == nullptr)
    {
        ReportFailedAllocation("CircleCollider");
        return false;
    }
    collider->Init(this, CollisionResponse::Passive);
    isInitialized = true;
    return true;
}

void GameObject::Update(float deltaTime)
{
    Entity::Update(deltaTime);
    hasCollided = false;
}

void GameObject::Draw(sf::RenderWindow* window)
{
    Entity::Draw(window);
    if (collider != nullptr)
    {
        collider->Draw(window);
    }
}

void GameObject::SetPosition(float x, float y, const Vector2<float>& origin)
{
    if (!hasCollided)
    {
        previousPosition = GetPosition(kCenterAnchor);
    }
    Entity::SetPosition(x, y, origin);

    // Only the local player, once the server has welcomed this client, is in
    // the table of local entities. Every other object (avatars, shots, the
    // dummy) sends nothing, so it makes no socket either: a full match moves
    // thousands of them a second.
    if (NetworkingComponentClient::positionReporter != nullptr)
    {
        NetworkingComponentClient::positionReporter->SendPlayerPosition(GetPosition(kCenterAnchor),
                                                                        this);
    }
    else if (NetworkingComponentClient::IsLocalEntity(this))
    {
        const ProgramSettings& settings = ProgramSettings::Get();
        NetworkingComponentClient positionReport;
        positionReport.Init(0, NetworkProtocol::UDP);
        positionReport.Setup(settings.serverAddress.c_str(), settings.serverPort);
        positionReport.SendPlayerPosition(GetPosition(kCenterAnchor), this);
    }

    if (collider != nullptr)
    {
        collider->UpdatePosition();
    }
}

void GameObject::SetPosition(const Vector2<float>& position, const Vector2<float>& origin)
{
    SetPosition(position.x, position.y, origin);
}

void GameObject::SetRadius(float radius)
{
    Entity::SetRadius(radius);
    if (collider != nullptr)
    {
        collider->SetParentRadius(radius);
    }
}

void GameObject::SetSize(const Vector2<float>& size)
{
    Entity::SetSize(size);
    if (collider != nullptr)
    {
        collider->SetParentSize(size);
    }
}

void GameObject::OnCollision(GameObject*, const Vector2<float>& collisionNormal)
{
    hasCollided = true;
    if (GetCollisionResponse() != CollisionResponse::Block || !IsMoving())
    {
        return;
    }
    const Vector2<float> center = GetPosition(kCenterAnchor);
    // Stepping back is only a way out when the last move went into the
    // obstacle. A move away from something the object already overlaps (it
    // stood on it when it spawned, or it was just spawned on top of it) goes
    // on; otherwise the object could never leave.
    const Vector2<float> move = center - previousPosition;
    if (move.x * collisionNormal.x + move.y * collisionNormal.y < 0.0f)
    {
        return;
    }
    const Vector2<float> t(std::fabs(collisionNormal.x), std::fabs(collisionNormal.y));
    const Vector2<float> target = MiscUtils::Lerp(center, previousPosition, t);
    SetPosition(target, kCenterAnchor);
}

bool GameObject::CanCollideWith(const GameObject*) const
{
    return true;
}

CollisionResponse GameObject::GetCollisionResponse() const
{
    return collider != nullptr ? collider->GetResponse() : CollisionResponse::Passive;
}

void GameObject::SetCollisionResponse(CollisionResponse response)
{
    if (collider != nullptr)
    {
        collider->SetResponse(response);
    }
}
