#include "Viewer/ViewerCamera.h"

#include "Engine/CenterAnchor.h"
#include "GameWindow.h"
#include "Input/GameKeys.h"
#include "Input/MovementKeys.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Objects/Arena.h"
#include "Objects/NamedAvatar.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <vector>

bool ViewerCamera::InitViewer(const Vector2<float>& start)
{
    if (!Camera::InitAt(start))
    {
        return false;
    }
    choice.LookAt(start);
    return true;
}

CameraChoice::Request ViewerCamera::ReadRequest()
{
    CameraChoice::Request request;
    sf::RenderWindow* window = *GetGameWindow();
    if (window != nullptr && !window->hasFocus())
    {
        return request;
    }
    const InputsManager& inputs = *InputsManager::GetInstance();
    // A press counts once, however many frames the key stays down.
    const auto pressed = [&inputs](Vorn::Key key, bool& wasDown)
    {
        const bool isDown = inputs.IsKeyDown(key);
        const bool isPress = isDown && !wasDown;
        wasDown = isDown;
        return isPress;
    };
    request.previous = pressed(static_cast<Vorn::Key>(kPreviousKey), wasPreviousDown);
    request.next = pressed(static_cast<Vorn::Key>(kNextKey), wasNextDown);
    request.toggleFree = pressed(Vorn::Key::F, wasFreeDown);
    request.movement = ReadMovementKeys(inputs);
    return request;
}

void ViewerCamera::Update(float deltaTime)
{
    std::vector<CameraChoice::Subject> subjects;
    for (const GameObject* object : GameManager::GetInstance()->GetGameObjects())
    {
        const auto* avatar = dynamic_cast<const NamedAvatar*>(object);
        if (avatar != nullptr && !avatar->IsMarkedForDestroy())
        {
            subjects.push_back(
                {avatar->GetPlayerId(), avatar->GetName(), avatar->GetPosition(kCenterAnchor)});
        }
    }
    choice.Update(subjects, ReadRequest(), deltaTime);
    Vector2<float> center = choice.GetCenter();
    if (choice.IsFree() && Arena::Get().IsSet())
    {
        const Vector2<float> size = Arena::Get().GetSize();
        center.x = std::clamp(center.x, 0.0f, size.x);
        center.y = std::clamp(center.y, 0.0f, size.y);
        choice.LookAt(center);
    }
    SetCameraPosition(center);
    Camera::Update(deltaTime);
}

std::string ViewerCamera::KeysLine()
{
    const GameKeys& keys = GameKeys::InUse();
    return "Players [ ], free camera F, move " + GameKeys::NameOf(keys.up) + " " +
           GameKeys::NameOf(keys.left) + " " + GameKeys::NameOf(keys.down) + " " +
           GameKeys::NameOf(keys.right) + ", scores Tab, menu M, help H";
}
