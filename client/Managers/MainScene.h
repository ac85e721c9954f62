#pragma once

#include "Managers/Scene.h"

class ViewerCamera;

// The game's one scene: the local player, then the camera that follows it;
// or, for a spectator, only the viewer's camera, which follows the players.
class MainScene : public Scene
{
public:
    MainScene() = default;
    ~MainScene() override = default;

    void Update(float deltaTime) override;
    void HandleEvent(sf::Event event) override;
    // The arena's floor and borders.
    void DrawUnderlay(sf::RenderWindow& window) override;
    // The arena's minimap, the scoreboard while Tab is held in the focused
    // window, and the HUD.
    void DrawOverlay(sf::RenderWindow& window) override;
    // Creates the player and the camera and hands both to the manager (a
    // spectator's viewer camera alone); runs its set-up on every call, so
    // the manager calls it once.
    void Init(GameManager* manager) override;
    // The spectator's camera; null for a player. Owned by the manager.
    ViewerCamera* GetViewerCamera() const { return viewerCamera; }

private:
    void DrawMinimap(sf::RenderWindow& window);
    void DrawScoreboard(sf::RenderWindow& window);

    bool isScoreboardShown = false;
    ViewerCamera* viewerCamera = nullptr;
};
