/*
 * Fills the game with either a local player and its camera or, for a replay or a spectator, a
 * viewer's camera alone, and draws what lies under and over the objects. Init makes that choice
 * from the program settings; afterwards the other methods tell the two cases apart by null
 * pointers, viewerCamera here and the manager's player. New objects are set up first and then
 * handed to the game manager. The scoreboard's rows come from Match, the same object that the
 * player gets as its rules.
 */
#include "Managers/MainScene.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Match/Hud.h"
#include "Match/Match.h"
#include "Match/ScoreboardView.h"
#include "Objects/Arena.h"
#include "Objects/Camera.h"
#include "Objects/NamedAvatar.h"
#include "Objects/Player.h"
#include "Util/ProgramSettings.h"
#include "Viewer/ViewerCamera.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>

void MainScene::Update(float deltaTime)
{
    Scene::Update(deltaTime);
}

void MainScene::HandleEvent(sf::Event event)
{
    // Null for a local player, and also when the viewer's camera could not be allocated.
    if (viewerCamera != nullptr)
    {
        viewerCamera->HandleEvent(event);
    }
}

void MainScene::DrawUnderlay(sf::RenderWindow& window)
{
    Arena::Get().DrawFloor(window);
}

void MainScene::DrawOverlay(sf::RenderWindow& window)
{
    // Later drawings cover earlier ones: the HUD lies over the scoreboard, and the scoreboard over
    // the minimap.
    DrawMinimap(window);
    DrawScoreboard(window);
    Hud::Get().Draw(window);
}

void MainScene::DrawMinimap(sf::RenderWindow& window)
{
    // The manager is null before Init and again after the scene has ended.
    if (!Arena::Get().IsSet() || gameManager == nullptr)
    {
        return;
    }
    // A viewer, who has no avatar, is marked where its camera looks.
    const GameObject* player = gameManager->GetPlayer();
    const Vector2<float> marked =
        player != nullptr
            ? player->GetPosition(kCenterAnchor)
            : Vector2<float>(window.getView().getCenter().x, window.getView().getCenter().y);
    // Where the avatars are drawn: their smoothed positions.
    std::vector<Vector2<float>> others;
    for (const GameObject* gameObject : gameManager->GetGameObjects())
    {
        // The list can still hold avatars that wait to be destroyed; they are left off the map.
        if (dynamic_cast<const NamedAvatar*>(gameObject) != nullptr &&
            !gameObject->IsMarkedForDestroy())
        {
            others.push_back(gameObject->GetPosition(kCenterAnchor));
        }
    }
    Arena::Get().DrawMinimap(window, marked, others);
}

void MainScene::DrawScoreboard(sf::RenderWindow& window)
{
    // The key state is the system's, not the window's, so without the focus test Tab pressed in
    // another program would open the board.
    const bool isHeld =
        window.hasFocus() && InputsManager::GetInstance()->IsKeyDown(Vorn::Key::Tab);
    if (!isHeld)
    {
        // Letting go of Tab arms the printout below for the next press.
        isScoreboardShown = false;
        return;
    }
    const std::vector<Match::BoardRow> rows =
        Match::Get().Board(gameManager != nullptr && gameManager->GetPlayer() != nullptr);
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
    // Comes first because the base stores the manager through which the objects below are spawned.
    Scene::Init(manager);
    // The literal is split after the two UTF-8 bytes of the accented letter: a hex escape takes in
    // every hex digit that follows, and the b of the next word is one.
    std::cout << "[DEBUG] D\xC3\xA9"
                 "but de MainScene::Init()"
              << std::endl;

    // A replay's viewer, and a spectator, play no one: the camera follows
    // the players.
    const bool isReplay = !ProgramSettings::Get().replayFile.empty();
    if (isReplay || ProgramSettings::Get().spectate)
    {
        // A replay passes false even when the spectate setting is on as well.
        Match::Get().SetLocalWatching(!isReplay);
        viewerCamera = NewZeroed<ViewerCamera>();
        if (viewerCamera == nullptr)
        {
            ReportFailedAllocation("ViewerCamera");
            return;
        }
        // A replay starts over the arena's middle; a spectator where a
        // newcomer would stand, until there is a player to follow.
        const Vector2<float> size = Arena::Get().GetSize();
        // An arena of 1000 by 600 starts a replay's camera at (500, 300).
        viewerCamera->InitViewer(isReplay ? Vector2<float>(size.x / 2.0f, size.y / 2.0f)
                                          : Vector2<float>(100.0f, 100.0f));
        gameManager->SpawnGameObject(viewerCamera);
        return;
    }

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

    // The camera comes second, since it needs the player's pointer and position. If its allocation
    // fails, the player is already in the game and stays there.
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
