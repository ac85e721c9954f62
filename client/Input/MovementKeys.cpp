#include "Input/MovementKeys.h"

#include "Input/Key.h"
#include "Managers/InputsManager.h"

Vector2<float> ReadMovementKeys(const InputsManager& inputsManager)
{
    Vector2<float> direction;
    if (inputsManager.IsKeyDown(Vorn::Key::D))
    {
        direction.x = 1.0f;
    }
    if (inputsManager.IsKeyDown(Vorn::Key::Q))
    {
        direction.x = -1.0f;
    }
    if (inputsManager.IsKeyDown(Vorn::Key::S))
    {
        direction.y = 1.0f;
    }
    if (inputsManager.IsKeyDown(Vorn::Key::Z))
    {
        direction.y = -1.0f;
    }
    return direction;
}
