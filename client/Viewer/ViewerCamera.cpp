/*
 * Gathers the players' avatars and the viewer's keys each frame, lets CameraChoice decide where to
 * look, and moves the base camera there. Presses come from window events, or from the key state
 * when there is no window, and wait in a queue until Update uses them up. isDown, shared by both
 * ways in, is what makes a held key count once.
 */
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
#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <iterator>
#include <vector>

bool ViewerCamera::InitViewer(const Vector2<float>& start)
{
    if (!Camera::InitAt(start))
    {
        return false;
    }
    // The same start for the choice, or the first Update with nobody to follow would move the
    // camera off it.
    choice.LookAt(start);
    return true;
}

// Must agree with the switch in HandleEvent: TakePresses checks these keys to clear what that
// switch marked as down.
Vorn::Key ViewerCamera::KeyOf(Press press)
{
    switch (press)
    {
    case kPrevious:
        return static_cast<Vorn::Key>(kPreviousKey);
    case kNext:
        return static_cast<Vorn::Key>(kNextKey);
    default:
        return Vorn::Key::F;
    }
}

void ViewerCamera::HandleEvent(const sf::Event& event)
{
    if (event.type == sf::Event::LostFocus)
    {
        // Its keys' releases go elsewhere now.
        std::fill(std::begin(isDown), std::end(isDown), false);
        return;
    }
    if (event.type != sf::Event::KeyPressed && event.type != sf::Event::KeyReleased)
    {
        return;
    }
    Press press = kFree;
    switch (event.key.code)
    {
    case sf::Keyboard::LBracket:
        press = kPrevious;
        break;
    case sf::Keyboard::RBracket:
        press = kNext;
        break;
    case sf::Keyboard::F:
        press = kFree;
        break;
    default:
        return;
    }
    const bool isPress = event.type == sf::Event::KeyPressed;
    // The system repeats a held key as more KeyPressed events; with isDown set they add nothing
    // until a release comes.
    if (isPress && !isDown[press])
    {
        presses.push_back(press);
    }
    isDown[press] = isPress;
}

// Without a window no key events arrive, so a press is found by comparing the key state with the
// last frame's. With one, the events have queued the presses already and adding them here would
// count them twice.
void ViewerCamera::TakePresses()
{
    sf::RenderWindow* window = *GetGameWindow();
    const InputsManager& inputs = *InputsManager::GetInstance();
    for (int index = 0; index < kPressCount; ++index)
    {
        const Press press = static_cast<Press>(index);
        const bool isKeyDown = inputs.IsKeyDown(KeyOf(press));
        if (window == nullptr)
        {
            if (isKeyDown && !isDown[press])
            {
                presses.push_back(press);
            }
            isDown[press] = isKeyDown;
        }
        else if (!isKeyDown)
        {
            // A release that went to the menu rather than here: the next
            // press is a press, not the system repeating this one.
            isDown[press] = false;
        }
    }
}

void ViewerCamera::Update(float deltaTime)
{
    std::vector<CameraChoice::Subject> subjects;
    for (const GameObject* object : GameManager::GetInstance()->GetGameObjects())
    {
        const auto* avatar = dynamic_cast<const NamedAvatar*>(object);
        // An avatar about to go is left out, so the camera moves on to the next player at once.
        if (avatar != nullptr && !avatar->IsMarkedForDestroy())
        {
            subjects.push_back(
                {avatar->GetPlayerId(), avatar->GetName(), avatar->GetPosition(kCenterAnchor)});
        }
    }
    sf::RenderWindow* window = *GetGameWindow();
    const bool hasFocus = window == nullptr || window->hasFocus();
    TakePresses();
    // Each press is a step of its own, in the order they came.
    for (const Press press : presses)
    {
        CameraChoice::Request request;
        request.previous = press == kPrevious;
        request.next = press == kNext;
        request.toggleFree = press == kFree;
        // No time passes in these steps; the frame's time is spent once, in the update below. Two
        // presses of ] in one frame move two players on.
        choice.Update(subjects, request, 0.0f);
    }
    presses.clear();
    CameraChoice::Request held;
    if (hasFocus)
    {
        held.movement = ReadMovementKeys(*InputsManager::GetInstance());
    }
    // Runs without any press too, as this is what keeps the camera on a moving player.
    choice.Update(subjects, held, deltaTime);
    Vector2<float> center = choice.GetCenter();
    if (choice.IsFree() && Arena::Get().IsSet())
    {
        const Vector2<float> size = Arena::Get().GetSize();
        center.x = std::clamp(center.x, 0.0f, size.x);
        center.y = std::clamp(center.y, 0.0f, size.y);
        // The clamped point goes back into the choice. Otherwise a key held for a second at the
        // edge would put it 400 units outside, and the way back would take a second before the
        // view moved.
        choice.LookAt(center);
    }
    // Set before the base update, so that it works with this frame's centre.
    SetCameraPosition(center);
    Camera::Update(deltaTime);
}

// The brackets, F, Tab, M and H are plain text here, while the movement keys are named from those
// in use.
std::string ViewerCamera::KeysLine()
{
    const GameKeys& keys = GameKeys::InUse();
    return "Players [ ], free camera F, move " + GameKeys::NameOf(keys.up) + " " +
           GameKeys::NameOf(keys.left) + " " + GameKeys::NameOf(keys.down) + " " +
           GameKeys::NameOf(keys.right) + ", scores Tab, menu M, help H";
}
