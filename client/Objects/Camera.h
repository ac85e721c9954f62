#pragma once

#include "Engine/GameObject.h"

#include <SFML/Graphics/View.hpp>

// Keeps the window's 800 by 600 view centred on one entity, or, without
// one, where it was put. The view is
// applied when the camera is drawn, so whatever is drawn before the camera
// uses the previous frame's view.
class Camera : public GameObject
{
public:
    Camera();
    ~Camera() override;

    // The body's own forms stay callable beside the camera's.
    using GameObject::Init;
    // False for a null target or a second call. The target must outlive the
    // camera.
    bool Init(Entity* target);
    // Without a target: the view stays where SetCameraPosition puts it. False
    // on a second call.
    bool InitAt(const Vector2<float>& center);
    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;
    // Its body marks where it was created and is nothing in the world, so it
    // takes no part in the collision pass.
    bool CanCollideWith(const GameObject* other) const override;
    void SetCameraPosition(const Vector2<float>& position) { cameraPosition = position; }

    const Vector2<float>& GetCameraPosition() const { return cameraPosition; }
    const sf::View& GetView() const { return view; }

private:
    void Uninit();

    bool isInitialized;
    Vector2<float> cameraPosition;
    sf::View view;
    Entity* targetEntity;
};
