#include "Viewer/CameraChoice.h"

#include <algorithm>
#include <tuple>

namespace
{
// A player whose name has not arrived yet comes after every named one: the
// camera's first choice is someone the HUD can name.
bool ComesBefore(const CameraChoice::Subject& left, const CameraChoice::Subject& right)
{
    const bool isLeftNameless = left.name.empty();
    const bool isRightNameless = right.name.empty();
    return std::tie(isLeftNameless, left.name, left.id) <
           std::tie(isRightNameless, right.name, right.id);
}
} // namespace

void CameraChoice::Update(const std::vector<Subject>& subjects, const Request& request,
                          float deltaTime)
{
    std::vector<Subject> round = subjects;
    std::sort(round.begin(), round.end(), ComesBefore);

    if (request.toggleFree)
    {
        isFree = !isFree;
    }
    const bool steps = request.previous != request.next;
    if (steps)
    {
        // Stepping from a free camera goes back to following.
        isFree = false;
    }
    if (isFree)
    {
        center += request.movement * (kFreeSpeed * deltaTime);
        return;
    }
    if (round.empty())
    {
        isFollowing = false;
        return;
    }

    // Where the followed player stands in today's round; a leaver's place is
    // taken by the first player after it.
    auto current = round.end();
    if (isFollowing)
    {
        current =
            std::find_if(round.begin(), round.end(),
                         [this](const Subject& subject) { return subject.id == followed.id; });
        if (current == round.end())
        {
            current = std::upper_bound(round.begin(), round.end(), followed, ComesBefore);
            if (current == round.end())
            {
                current = round.begin();
            }
        }
        else if (steps && request.next)
        {
            current = std::next(current) == round.end() ? round.begin() : std::next(current);
        }
        else if (steps && request.previous)
        {
            current = current == round.begin() ? std::prev(round.end()) : std::prev(current);
        }
    }
    else
    {
        current = steps && request.previous ? std::prev(round.end()) : round.begin();
    }
    followed = *current;
    isFollowing = true;
    center = followed.position;
}

std::string CameraChoice::HudLine() const
{
    if (isFree)
    {
        return "Free camera";
    }
    if (!isFollowing)
    {
        return "Following nobody: no player here";
    }
    return followed.name.empty() ? "Following a player without a name"
                                 : "Following " + followed.name;
}
