/*
 * Drives a test shape from the keyboard by two routes that both end in SetVelocity. Init makes the
 * body and registers one shared handler, which calls UpdateDirection; Update polls the keys itself
 * and, while the game window has the focus, replaces whatever velocity the handler left. Without
 * the focus, Update leaves the velocity as it was.
 */
#include "Objects/DummyEntity.h"

#include "Engine/AllocationFailure.h"
#include "Engine/Collider.h"
#include "Engine/ZeroedAllocation.h"
#include "GameWindow.h"
#include "Input/MovementKeys.h"
#include "Managers/InputsManager.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>

namespace
{
const Vector2<float> kDummySpawnCenter(100.0f, 100.0f);
const Vector2<float> kRectangleSize(10.0f, 10.0f);
const float kCircleRadius = 20.0f;
const sf::Color kFillColor(255, 255, 0, 255);
const float kDummySpeed = 100.0f;

// The window pointer is fetched again at each call, so a window that does not exist at that moment
// simply counts as having no focus.
bool GameWindowHasFocus()
{
    const sf::RenderWindow* window = *GetGameWindow();
    return window != nullptr && window->hasFocus();
}
} // namespace

DummyEntity::DummyEntity() : isInitialized(false), inputsManager(nullptr), isRectangle(false)
{
    Uninit();
}

DummyEntity::~DummyEntity()
{
    Uninit();
}

// Also runs from the constructor, where handlerTarget is still empty. The slot must be set to null
// before this object's reference is dropped: the handlers hold references of their own and look at
// the slot, not at the object.
void DummyEntity::Uninit()
{
    if (handlerTarget != nullptr)
    {
        *handlerTarget = nullptr;
        handlerTarget.reset();
    }
    childDummy.reset();
    initialPosition = Vector2<float>();
    isRectangle = false;
    isInitialized = false;
}

bool DummyEntity::Init(const Vector2<float>& position, bool isRectangle)
{
    if (isInitialized)
    {
        return false;
    }

    // The result is not needed: a refused Init leaves the body made earlier.
    if (isRectangle)
    {
        GameObject::Init(kDummySpawnCenter, kRectangleSize, kFillColor);
    }
    else
    {
        GameObject::Init(kDummySpawnCenter, kCircleRadius, kFillColor);
    }
    if (GetCollider() != nullptr)
    {
        GetCollider()->SetDebugDraw(0.0f, true);
    }

    inputsManager = InputsManager::GetInstance();
    if (handlerTarget == nullptr)
    {
        handlerTarget = std::make_shared<DummyEntity*>(this);
    }
    const std::shared_ptr<DummyEntity*> target = handlerTarget;
    // Captures the shared slot by value rather than `this`, so the slot stays allocated for as
    // long as a handler exists. The key argument is ignored because UpdateDirection looks at all
    // four keys.
    const KeyEvent handler = [target](Vorn::Key)
    {
        if (*target != nullptr)
        {
            (*target)->UpdateDirection();
        }
    };
    // Released is needed as well as Held: when D is let go and nothing else is held, the
    // recomputed direction is (0, 0) and the dummy stops.
    for (KeyState state : {KeyState::Held, KeyState::Released})
    {
        for (Vorn::Key key : {Vorn::Key::D, Vorn::Key::S, Vorn::Key::Q, Vorn::Key::Z})
        {
            inputsManager->RegisterEventToKey(key, state, handler);
        }
    }

    // Init must not be called on the child: it would make a child of its own, and so on without
    // end.
    childDummy.reset(NewZeroed<DummyEntity>());
    if (childDummy == nullptr)
    {
        ReportFailedAllocation("DummyEntity");
        return false;
    }

    initialPosition = position;
    this->isRectangle = isRectangle;
    SetSpeed(kDummySpeed);
    isInitialized = true;
    return true;
}

// Opposite keys do not cancel out; the later test wins, so D with Q gives x = -1 and S with Z
// gives y = -1. D with S gives (1, 1), which at speed 100 is a velocity of (100, 100).
void DummyEntity::UpdateDirection()
{
    if (inputsManager == nullptr)
    {
        return;
    }
    // Only keys held since an earlier poll count here, not a first press.
    direction = Vector2<float>();
    if (inputsManager->GetKeyState(Vorn::Key::D) == KeyState::Held)
    {
        direction.x = 1.0f;
    }
    if (inputsManager->GetKeyState(Vorn::Key::Q) == KeyState::Held)
    {
        direction.x = -1.0f;
    }
    if (inputsManager->GetKeyState(Vorn::Key::S) == KeyState::Held)
    {
        direction.y = 1.0f;
    }
    if (inputsManager->GetKeyState(Vorn::Key::Z) == KeyState::Held)
    {
        direction.y = -1.0f;
    }
    SetVelocity(direction * GetSpeed());
}

void DummyEntity::Update(float deltaTime)
{
    // Keys are read whichever window has the focus; the dummy only listens
    // to them while the game window has it.
    if (inputsManager != nullptr && GameWindowHasFocus())
    {
        const Vector2<float> newVelocity = ReadMovementKeys(*inputsManager);
        SetVelocity(newVelocity * GetSpeed());
    }
    GameObject::Update(deltaTime);
}

void DummyEntity::Draw(sf::RenderWindow* window)
{
    GameObject::Draw(window);
}

void DummyEntity::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    std::cout << "Old safe position:" << GetPreviousPosition().ToString() << std::endl;
    std::cout << collisionNormal.ToString() << std::endl;
    GameObject::OnCollision(other, collisionNormal);
}
