#include "Managers/MainScene.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Match/Match.h"
#include "Match/ScoreboardView.h"
#include "Objects/Camera.h"
#include "Objects/Player.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>

void MainScene::Update(float deltaTime)
{
    Scene::Update(deltaTime);
}

void MainScene::HandleEvent(sf::Event) {}

void MainScene::DrawOverlay(sf::RenderWindow& window)
{
    const bool isHeld =
        window.hasFocus() && InputsManager::GetInstance()->IsKeyDown(Vorn::Key::Tab);
    if (!isHeld)
    {
        isScoreboardShown = false;
        return;
    }
    const std::vector<Match::BoardRow> rows = Match::Get().Board();
    // Once per press: the board as it stood when it was opened.
    if (!isScoreboardShown)
    {
        std::cout << ScoreboardView::Describe(rows) << std::endl;
        isScoreboardShown = true;
    }
    ScoreboardView::Draw(window, rows);
}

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
    player->SetRules(&Match::Get());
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
