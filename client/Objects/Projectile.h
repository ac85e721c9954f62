#pragma once

#include "Engine/GameObject.h"

// A small red bullet that flies straight at its own speed and destroys itself
// once its lifetime has passed. Its entity velocity stays (0, 0).
class Projectile : public GameObject
{
public:
    static constexpr float kRadius = 5.0f;

    Projectile();
    ~Projectile() override;

    // The body's own forms stay callable beside this one.
    using GameObject::Init;
    // `position` is the centre; `direction` is normally a unit vector.
    bool Init(const Vector2<float>& position, const Vector2<float>& direction, float speed,
              float lifeTime);
    // Still moves in the update in which its lifetime ends.
    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;
    // Never against the object that fired it, which it overlaps at birth.
    bool CanCollideWith(const GameObject* other) const override;

    Vector2<float> GetDirection() const { return direction; }
    void SetDirection(const Vector2<float>& newDirection) { direction = newDirection; }
    float GetProjectileSpeed() const { return projectileSpeed; }
    void SetProjectileSpeed(float speed) { projectileSpeed = speed; }
    void SetLifeTime(float newLifeTime) { lifeTime = newLifeTime; }
    // Its lifetime has passed: this update is its last.
    bool HasOutlived() const { return elapsedTime >= lifeTime; }
    // Not owned: only compared, never dereferenced.
    void SetOwner(const GameObject* shooter) { owner = shooter; }
    const GameObject* GetOwner() const { return owner; }

private:
    void Uninit();

    bool isInitialized;
    Vector2<float> direction;
    float projectileSpeed;
    float lifeTime;
    float elapsedTime;
    const GameObject* owner;
};
