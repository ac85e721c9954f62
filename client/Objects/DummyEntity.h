#pragma once

#include "Engine/GameObject.h"
#include "Util/Vector2.h"

#include <memory>

class InputsManager;

// A test object for the collision system: a yellow square or circle driven by
// Z, Q, S and D, both through its own key polling and through eight handlers
// registered with the input manager, with its collider outline shown and every
// collision notification printed before it is resolved.
class DummyEntity : public GameObject
{
public:
    DummyEntity();
    ~DummyEntity() override;

    using GameObject::Init;

    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;

    // The shape is always centred at (100, 100); `position` is only kept. A
    // second call is refused, so handlers and child are made once.
    bool Init(const Vector2<float>& position, bool isRectangle);
    // The body of the key handlers: the velocity from the keys held now.
    void UpdateDirection();

private:
    void Uninit();

    bool isInitialized;
    std::unique_ptr<DummyEntity> childDummy; // constructed only, never initialised
    InputsManager* inputsManager;            // process-wide, not owned
    bool isRectangle;
    Vector2<float> initialPosition;
    Vector2<float> direction;
    // What the registered handlers call. The input manager keeps handlers for
    // as long as it lives, so the teardown empties this instead of leaving
    // them pointing at a deleted object.
    std::shared_ptr<DummyEntity*> handlerTarget;
};
