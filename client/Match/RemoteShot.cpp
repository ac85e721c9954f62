#include "Match/RemoteShot.h"

#include "Engine/CenterAnchor.h"
#include "Managers/GameManager.h"
#include "Match/HitRule.h"
#include "Match/Match.h"
#include "Platform/PlatformClock.h"

RemoteShot::RemoteShot(std::uint64_t shooter, const Vector2<float>& spawn)
    : shooter(shooter), pathStart(spawn)
{
}

void RemoteShot::Update(float deltaTime)
{
    Projectile::Update(deltaTime);
    const Vector2<float> position = GetPosition(kCenterAnchor);
    const GameObject* player = GameManager::GetInstance()->GetPlayer();
    const Vector2<float> from = pathStart;
    pathStart = position;
    if (player == nullptr || IsMarkedForDestroy())
    {
        return;
    }
    if (HitRule::Touches(from, position, player->GetPosition(kCenterAnchor)) &&
        Match::Get().TakeHit(shooter, Platform::GetMilliseconds()))
    {
        Destroy();
    }
}

bool RemoteShot::CanCollideWith(const GameObject*) const
{
    return false;
}
