#pragma once

#include <SFML/Window/Event.hpp>

class GameManager;

namespace sf
{
class RenderWindow;
}

// What the game manager loads to populate the game; it receives every window
// event. The manager owns the scene, the scene points back at the manager.
class Scene
{
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    virtual ~Scene();
    // Ends the scene when an end was requested.
    virtual void Update(float deltaTime);
    virtual void HandleEvent(sf::Event event) = 0;
    // Drawn under every object, in the world's view; nothing by default.
    virtual void DrawUnderlay(sf::RenderWindow& window);
    // Drawn over every object, in window pixels; nothing by default.
    virtual void DrawOverlay(sf::RenderWindow& window);
    // Stores the manager once; a second call does nothing.
    virtual void Init(GameManager* manager);
    virtual void Uninit();
    virtual void End();

    bool IsInitialized() const { return isInitialized; }
    GameManager* GetGameManager() const { return gameManager; }

protected:
    bool isInitialized;
    bool endRequested; // nothing in the game sets it yet
    GameManager* gameManager;
};
