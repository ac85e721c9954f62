#pragma once

#include "Managers/Scene.h"

// The game's one scene: the local player, then the camera that follows it.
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
    // Creates the player and the camera and hands both to the manager; runs
    // its set-up on every call, so the manager calls it once.
    void Init(GameManager* manager) override;

private:
    void DrawMinimap(sf::RenderWindow& window);
    void DrawScoreboard(sf::RenderWindow& window);

    bool isScoreboardShown = false;
};
