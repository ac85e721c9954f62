#pragma once

#include "Objects/Projectile.h"

#include <cstdint>

// A shot another player fired, as this client plays it: a projectile of its
// own colour that hits the local player when it touches it (HitRule), along
// the whole way it moved, and from its spawn point in its first frame, so a
// shot placed late far along its path is tested over the part it skipped.
// The collision pass leaves it alone: a hit is decided here.
class RemoteShot : public Projectile
{
public:
    RemoteShot(std::uint64_t shooter, const Vector2<float>& spawn);

    void Update(float deltaTime) override;
    bool CanCollideWith(const GameObject* other) const override;

    std::uint64_t GetShooter() const { return shooter; }

private:
    std::uint64_t shooter;
    Vector2<float> pathStart;
};
