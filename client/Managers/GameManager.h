#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

namespace sf
{
class Event;
class RenderWindow;
} // namespace sf

class GameObject;
class InputsManager;
class Scene;

// Owns the scene and every live game object, paces the frames and runs each
// frame's update, collision, event and drawing passes on the main thread.
// Other threads may only call GetInstance, SpawnGameObject, PostToMainThread
// and GetPlayer.
class GameManager
{
public:
    static GameManager* GetInstance();
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // False when already initialised or when the window, the scene or the
    // input manager is missing.
    bool Init();
    // Deletes the scene, the registered player and every object still listed.
    void Uninit();
    // Returns when the window is closed, or at once without a window.
    void Run();
    // True when a new frame is due: at least 5 ms after the last one, with the
    // elapsed time, capped at 40 ms, as the frame's delta time.
    bool Tick();
    void Update();
    void HandleEvents();
    void Draw();
    // Takes ownership; the object enters the game at the start of the next
    // update. Thread-safe.
    void SpawnGameObject(GameObject* gameObject);
    void DestroyGameObject(GameObject* gameObject);
    // Runs on the main thread once per frame of Run, before the update, with
    // the frame's time on the millisecond clock. Main thread only; an empty
    // task runs nothing.
    void SetFrameTask(std::function<void(std::uint32_t frameTime)> task);
    // Runs the task on the main thread at the start of the next update,
    // before spawning, in the order tasks were posted. Thread-safe.
    void PostToMainThread(std::function<void()> task);
    // Sees every window event before the scene; an event it returns true
    // for is its own and goes no further (the window's closing always
    // closes it). Main thread only; an empty filter takes nothing.
    void SetEventFilter(std::function<bool(const sf::Event& event)> filter);
    // Drawn last of every frame, over the scene's overlay. Main thread only.
    void SetTopLayer(std::function<void(sf::RenderWindow& window)> layer);
    float GetDeltaTime() const { return deltaTime; }
    GameObject* GetPlayer() const { return player; }
    void SetPlayer(GameObject* newPlayer) { player = newPlayer; }
    // Allocates a zero-filled T and constructs it; null when memory runs out.
    template <typename T> T* LoadScene();

    bool IsInitialized() const { return isInitialized; }
    Scene* GetScene() const { return scene; }
    // Live objects in update and drawing order. Main thread only.
    const std::list<GameObject*>& GetGameObjects() const { return gameObjects; }

private:
    GameManager();
    void RunMainThreadTasks();
    // Each unordered pair is tested once per frame, by the earlier object
    // unless it is Passive; two Passive colliders are never tested.
    void CollideWithLaterObjects(std::list<GameObject*>::const_iterator it);

    bool isInitialized;
    sf::RenderWindow* window;
    Scene* scene;
    InputsManager* inputsManager;
    std::uint32_t lastTickTime;
    float deltaTime;
    std::list<GameObject*> gameObjectsToSpawn;
    std::list<GameObject*> gameObjects;
    std::list<GameObject*> gameObjectsToDestroy;
    GameObject* player;
    std::mutex spawnQueueMutex; // guards gameObjectsToSpawn

    std::function<void(std::uint32_t)> frameTask;
    std::function<bool(const sf::Event&)> eventFilter;
    std::function<void(sf::RenderWindow&)> topLayer;
    std::mutex mainThreadTasksMutex; // guards mainThreadTasks
    std::vector<std::function<void()>> mainThreadTasks;
};

#include "Managers/GameManager.inl"
