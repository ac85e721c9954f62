/*
 * Turns the walking keys that are down into a direction. The order of the checks settles opposite
 * keys, since a later one overwrites the value of its axis.
 */
#include "Input/MovementKeys.h"

#include "Input/GameKeys.h"
#include "Managers/InputsManager.h"

Vector2<float> ReadMovementKeys(const InputsManager& inputsManager)
{
    const GameKeys& keys = GameKeys::InUse();
    Vector2<float> direction;
    if (inputsManager.IsKeyDown(keys.right))
    {
        direction.x = 1.0f;
    }
    if (inputsManager.IsKeyDown(keys.left))
    {
        direction.x = -1.0f;
    }
    if (inputsManager.IsKeyDown(keys.down))
    {
        direction.y = 1.0f;
    }
    if (inputsManager.IsKeyDown(keys.up))
    {
        direction.y = -1.0f;
    }
    return direction;
}
