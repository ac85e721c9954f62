/*
 * Keeps a view centred on an entity or on a fixed point. On each update the target's centre, if
 * there is a target, is copied into cameraPosition and from there into the view, which Draw hands
 * to the window. With a target, that copy replaces whatever SetCameraPosition stored.
 */
#include "Objects/Camera.h"

#include "Engine/CenterAnchor.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

namespace
{
const Vector2<float> kViewSize(800.0f, 600.0f);
} // namespace

Camera::Camera() : isInitialized(false), targetEntity(nullptr)
{
    Uninit();
}

Camera::~Camera()
{
    Uninit();
}

void Camera::Uninit()
{
    isInitialized = false;
}

bool Camera::Init(Entity* target)
{
    if (isInitialized || target == nullptr)
    {
        return false;
    }
    targetEntity = target;
    return InitAt(target->GetPosition(kCenterAnchor));
}

bool Camera::InitAt(const Vector2<float>& center)
{
    if (isInitialized)
    {
        return false;
    }
    GameObject::Init(center, 0.0f, sf::Color(255, 255, 0, 255));
    cameraPosition = center;
    view.setSize(kViewSize.ToSfVector());
    view.setCenter(center.ToSfVector());
    isInitialized = true;
    return true;
}

void Camera::Update(float deltaTime)
{
    GameObject::Update(deltaTime);
    if (targetEntity != nullptr)
    {
        cameraPosition = targetEntity->GetPosition(kCenterAnchor);
    }
    // Runs with or without a target: a position given through SetCameraPosition reaches the view
    // only here, at the next update.
    view.setCenter(cameraPosition.ToSfVector());
}

void Camera::Draw(sf::RenderWindow* window)
{
    GameObject::Draw(window);
    if (window != nullptr)
    {
        window->setView(view);
    }
}

void Camera::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    GameObject::OnCollision(other, collisionNormal);
}

bool Camera::CanCollideWith(const GameObject*) const
{
    return false;
}
