#pragma once

#include "Util/Vector2.h"

#include <cstdint>

// What the local player needs of the match it plays in, and all it tells it:
// whether to flash (it was just hit) and that it fired. The match owns the
// rules and sends the player back to the start itself (Player::Respawn);
// the scene joins the two. Times are milliseconds of the frame clock.
class PlayerRules
{
public:
    virtual bool IsFlashing(std::uint32_t now) const = 0;
    virtual void RecordShot(const Vector2<float>& spawn, const Vector2<float>& direction,
                            std::uint32_t now) = 0;

protected:
    ~PlayerRules() = default;
};
