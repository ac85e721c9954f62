#include "Match/RemoteShot.h"

#include "Engine/CenterAnchor.h"
#include "Engine/MatchClock.h"
#include "Managers/GameManager.h"
#include "Match/HitRule.h"
#include "Match/Match.h"
#include "Objects/Arena.h"
#include "Platform/PlatformClock.h"

RemoteShot::RemoteShot(std::uint64_t shooter, const Vector2<float>& spawn)
    : shooter(shooter), pathStart(spawn)
{
}

void RemoteShot::Update(float deltaTime)
{
    // Replayed, a shot flies at the replay's speed, and stops with it.
    Projectile::Update(deltaTime * MatchClock::Rate());
    Vector2<float> position = GetPosition(kCenterAnchor);
    const GameObject* player = GameManager::GetInstance()->GetPlayer();
    const Vector2<float> from = pathStart;
    pathStart = position;
    // Its last frame is no longer a threat; a border ends it, but not what
    // it touched on its way there.
    const bool outlived = HasOutlived();
    // Placed late, a shot may already lie beyond a border: it ended there,
    // and nothing behind the wall is hit.
    if (Arena::Get().EndOfPath(from, position, kRadius, position))
    {
        Destroy();
    }
    if (player == nullptr || outlived)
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
