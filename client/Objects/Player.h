#pragma once

#include "Engine/GameObject.h"

class InputsManager;
class PlayerRules;

// The local player's avatar: a blue circle moved by Z, Q, S and D that fires a
// projectile towards the mouse pointer on every update while T is down.
class Player : public GameObject
{
public:
    Player();
    ~Player() override;

    // The body's own forms stay callable beside this one.
    using GameObject::Init;
    // A blue circle of radius 20 at (100, 100), speed 200, registered with the
    // game manager as the local player.
    bool Init();
    // Keys are read only while the game window has the focus; without it the
    // last velocity stays in force.
    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;
    void Shoot();
    // Hit: back to the spawn centre, flashing while it cannot be hit again.
    void Respawn();
    void SetRandomPosition(float maxX, float maxY);
    // The match this player plays in; without one it never flashes and its
    // shots are its own business. Not owned.
    void SetRules(PlayerRules* matchRules);

private:
    void Uninit();

    bool isInitialized;
    InputsManager* inputsManager;
    PlayerRules* rules;
};
