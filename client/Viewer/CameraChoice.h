#pragma once

#include "Util/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

// Whom a viewer's camera follows, or where it looks on its own: the
// spectator's and the replay's camera, apart from any window or key so that
// both drive it alike. The players are taken in a stable order, by name then
// id, so that [ and ] walk the same round whatever order they came in; those
// whose names have not arrived yet come last, by id. The first player
// followed is the round's first, so a nameless one only when nobody else is
// there; a followed player stays followed as its name arrives.
class CameraChoice
{
public:
    struct Subject
    {
        std::uint64_t id = 0;
        std::string name;
        Vector2<float> position;
    };

    // What the viewer asked for this frame: presses (once per press), and the
    // movement keys' direction as they are held.
    struct Request
    {
        bool previous = false;
        bool next = false;
        bool toggleFree = false;
        Vector2<float> movement;
    };

    // World units a second: twice a player's walk, so that a free camera
    // catches up with the players it looks for.
    static constexpr float kFreeSpeed = 400.0f;

    // Where it looks before anyone is followed.
    void LookAt(const Vector2<float>& position) { center = position; }
    // The players present this frame, in any order. A followed player who
    // has left hands the camera to the next in the round; with nobody
    // present, it stays where it last looked.
    void Update(const std::vector<Subject>& subjects, const Request& request, float deltaTime);

    const Vector2<float>& GetCenter() const { return center; }
    bool IsFree() const { return isFree; }
    bool IsFollowing() const { return !isFree && isFollowing; }
    std::uint64_t FollowedId() const { return followed.id; }
    // The HUD's line: whom the camera follows, or that it is free.
    std::string HudLine() const;

private:
    bool isFree = false;
    bool isFollowing = false;
    // The followed player as last seen: its place in the round stays known
    // after it has left.
    Subject followed;
    Vector2<float> center;
};
