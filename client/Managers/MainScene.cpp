#include "Managers/MainScene.h"

#include "AllocationFailure.h"
#include "Camera.h"
#include "CenterAnchor.h"
#include "Managers/GameManager.h"
#include "Player.h"
#include "ZeroedAllocation.h"

#include <iostream>

void MainScene::Update(float deltaTime)
{
    Scene::Update(deltaTime);
}

void MainScene::HandleEvent(sf::Event) {}

void MainScene::Init(GameManager* manager)
{
    Scene::Init(manager);
    std::cout << "[DEBUG] D\xC3\xA9"
                 "but de MainScene::Init()"
              << std::endl;

    Player* player = NewZeroed<Player>();
    if (player == nullptr)
    {
        ReportFailedAllocation("Player");
        return;
    }
    player->Init();
    player->SetCollisionResponse(CollisionResponse::Block);
    gameManager->SpawnGameObject(player);

    Camera* camera = NewZeroed<Camera>();
    if (camera == nullptr)
    {
        ReportFailedAllocation("Camera");
        return;
    }
    camera->Init(player);
    camera->SetCameraPosition(player->GetPosition(kCenterAnchor));
    gameManager->SpawnGameObject(camera);
}
