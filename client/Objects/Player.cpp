/*
 * Runs the local player: keys become a velocity, the fire key launches projectiles towards the
 * mouse, and the circle is drawn in its normal or flash colour. Init ties the object to the input
 * and game managers. Update reads the keys, may call Shoot, then runs the base update. The match
 * is optional: `rules` is checked for null wherever it is used.
 */
#include "Objects/Player.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/ZeroedAllocation.h"
#include "GameWindow.h"
#include "Input/GameKeys.h"
#include "Input/MovementKeys.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Objects/PlayerRules.h"
#include "Objects/Projectile.h"
#include "Platform/PlatformClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cstdlib>
#include <iostream>

namespace
{
const Vector2<float> kSpawnCenter(100.0f, 100.0f);
constexpr float kRadius = 20.0f;
const sf::Color kColor(0, 0, 255, 255);
const sf::Color kFlashColor(255, 255, 255, 255);
constexpr float kSpeed = 200.0f;
constexpr float kProjectileSpawnDistance = 20.0f;
constexpr float kProjectileSpeed = 300.0f;
constexpr float kProjectileLifeTime = 3.0f;
} // namespace

Player::Player() : isInitialized(false), inputsManager(nullptr), rules(nullptr)
{
    Uninit();
}

Player::~Player()
{
    Uninit();
}

// Only forgets the pointers; neither the input manager nor the rules are owned here, so nothing is
// deleted.
void Player::Uninit()
{
    isInitialized = false;
    inputsManager = nullptr;
    rules = nullptr;
}

bool Player::Init()
{
    // A second call fails inside the entity's own Init.
    if (!GameObject::Init(kSpawnCenter, kRadius, kColor))
    {
        return false;
    }
    inputsManager = InputsManager::GetInstance();
    GameManager::GetInstance()->SetPlayer(this);
    SetSpeed(kSpeed);
    isInitialized = true;
    return true;
}

void Player::Update(float deltaTime)
{
    sf::RenderWindow* window = *GetGameWindow();
    if (window != nullptr && window->hasFocus() && inputsManager != nullptr)
    {
        const Vector2<float> newVelocity = ReadMovementKeys(*inputsManager);
        // Not normalised: a diagonal moves at full speed on both axes.
        SetVelocity(newVelocity * GetSpeed());
        // Shoot comes before the base update, so the shot leaves from the position the player had
        // when this update began.
        if (inputsManager->IsKeyDown(GameKeys::InUse().fire))
        {
            Shoot();
        }
    }
    GameObject::Update(deltaTime);
}

void Player::Draw(sf::RenderWindow* window)
{
    // The colour is chosen afresh at each draw, so the flash ends by itself once the rules stop
    // reporting it.
    const bool isFlashing = rules != nullptr && rules->IsFlashing(Platform::GetMilliseconds());
    SetFillColor(isFlashing ? kFlashColor : kColor);
    GameObject::Draw(window);
}

// Clearing the velocity stops the movement from before the hit from carrying on at the spawn
// point; keys still held set it again at the next update with focus.
void Player::Respawn()
{
    SetVelocity(Vector2<float>());
    SetPosition(kSpawnCenter, kCenterAnchor);
}

void Player::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    GameObject::OnCollision(other, collisionNormal);
}

void Player::Shoot()
{
    sf::RenderWindow* window = *GetGameWindow();
    if (window == nullptr)
    {
        return;
    }
    const Vector2<float> playerPosition = GetPosition(kCenterAnchor);
    const sf::Vector2i mousePos = sf::Mouse::getPosition(*window);
    // The pointer is in window pixels and the player in world units; this converts through the
    // view now set on the window, so aiming follows a moved camera.
    const sf::Vector2f mouseWorldPos = window->mapPixelToCoords(mousePos);
    Vector2<float> mouseWorldPosConverted;
    mouseWorldPosConverted = mouseWorldPos;
    const Vector2<float> direction = (mouseWorldPosConverted - playerPosition).Normalized();

    Projectile* projectile = NewZeroed<Projectile>();
    if (projectile == nullptr)
    {
        ReportFailedAllocation("Projectile");
        return;
    }
    // With the player at (100, 100) and the pointer straight to its right, the direction is (1, 0)
    // and the shot starts at (120, 100).
    const Vector2<float> spawnPosition = playerPosition + direction * kProjectileSpawnDistance;
    // Until it is handed to SpawnGameObject the projectile belongs to this method, so a refused
    // Init has to delete it here.
    if (!projectile->Init(spawnPosition, direction, kProjectileSpeed, kProjectileLifeTime))
    {
        delete projectile;
        return;
    }
    // Fired from the rim, it starts inside its shooter.
    projectile->SetOwner(this);
    if (rules != nullptr)
    {
        rules->RecordShot(spawnPosition, direction, Platform::GetMilliseconds());
    }
    std::cout << "Projectile initialized" << std::endl;
    GameManager::GetInstance()->SpawnGameObject(projectile);
}

// The pointer is kept and read by later Draw and Shoot calls, so the rules must outlive that use
// or be replaced with null first.
void Player::SetRules(PlayerRules* matchRules)
{
    rules = matchRules;
}

// Both limits must be at least 1, because they are cut to int and used as divisors. The centre
// lands on whole coordinates below them: with maxX 800, a draw of 1234 gives x = 434.
void Player::SetRandomPosition(float maxX, float maxY)
{
    const int first = std::rand();
    const int second = std::rand();
    const float x = static_cast<float>(first % static_cast<int>(maxX));
    const float y = static_cast<float>(second % static_cast<int>(maxY));
    SetPosition(Vector2<float>(x, y), kCenterAnchor);
}
