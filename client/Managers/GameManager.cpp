/*
 * Runs the game frame by frame: Run loops until Tick says a frame is due, then calls the frame
 * task, Update, HandleEvents and Draw in that order. Objects pass through three lists:
 * SpawnGameObject queues them under a mutex, Update moves them to the live list and, once marked,
 * to the destroy list, which it empties at its end. Run does nothing until Init has succeeded, and
 * Uninit brings the manager back to its empty state.
 */
#include "Managers/GameManager.h"

#include "Engine/Collider.h"
#include "Engine/GameObject.h"
#include "GameWindow.h"
#include "Managers/InputsManager.h"
#include "Managers/MainScene.h"
#include "Platform/PlatformClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <utility>

namespace
{
constexpr std::uint32_t kMinimumFrameMilliseconds = 5;
constexpr std::uint32_t kMaximumFrameMilliseconds = 40;

// Init gives up at the first required pointer it cannot get, with the one
// complaint for all of them.
bool MissingPointer()
{
    std::cerr << "Failed to assign pointer." << std::endl;
    return false;
}
} // namespace

GameManager* GameManager::GetInstance()
{
    static GameManager instance;
    return &instance;
}

GameManager::GameManager()
    : isInitialized(false), window(nullptr), scene(nullptr), inputsManager(nullptr),
      lastTickTime(0), deltaTime(0.0f), player(nullptr)
{
    Uninit();
}

GameManager::~GameManager()
{
    Uninit();
}

bool GameManager::Init()
{
    if (isInitialized)
    {
        return false;
    }
    window = *GetGameWindow();
    if (window == nullptr)
    {
        return MissingPointer();
    }
    scene = LoadScene<MainScene>();
    if (scene == nullptr)
    {
        return MissingPointer();
    }
    scene->Init(this);
    inputsManager = InputsManager::GetInstance();
    if (inputsManager == nullptr)
    {
        return MissingPointer();
    }
    inputsManager->Init();
    // Set last, so that Run refuses to start after an Init that gave up halfway.
    isInitialized = true;
    return true;
}

void GameManager::Uninit()
{
    delete scene;
    scene = nullptr;

    // Everything handed over belongs to the manager; the player is listed too
    // once it has been spawned, and nothing may be deleted twice.
    std::list<GameObject*> owned;
    {
        std::lock_guard<std::mutex> lock(spawnQueueMutex);
        owned.splice(owned.end(), gameObjectsToSpawn);
    }
    owned.splice(owned.end(), gameObjects);
    owned.splice(owned.end(), gameObjectsToDestroy);
    owned.push_back(player);
    player = nullptr;
    std::vector<GameObject*> deleted;
    for (GameObject* gameObject : owned)
    {
        if (gameObject != nullptr &&
            std::find(deleted.begin(), deleted.end(), gameObject) == deleted.end())
        {
            deleted.push_back(gameObject);
            delete gameObject;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mainThreadTasksMutex);
        // Tasks still waiting are dropped without being run.
        mainThreadTasks.clear();
    }

    frameTask = nullptr;
    eventFilter = nullptr;
    topLayer = nullptr;
    inputsManager = nullptr;
    window = nullptr;
    lastTickTime = 0;
    deltaTime = 0.0f;
    isInitialized = false;
}

void GameManager::Run()
{
    // Without a window or a scene there is nothing to run.
    if (!isInitialized || window == nullptr || scene == nullptr)
    {
        return;
    }
    // The window is tested once per turn: when it closes during a frame, the rest of that frame's
    // passes still run.
    while (window->isOpen())
    {
        if (Tick())
        {
            if (frameTask)
            {
                // Tick has just stored this frame's time here, so the task sees the same clock
                // reading the delta time was taken from.
                frameTask(lastTickTime);
            }
            Update();
            HandleEvents();
            Draw();
        }
    }
}

bool GameManager::Tick()
{
    const std::uint32_t now = Platform::GetMilliseconds();
    // Unsigned difference: the timer's wrap-around does no harm.
    std::uint32_t elapsed = now - lastTickTime;
    if (elapsed < kMinimumFrameMilliseconds)
    {
        // lastTickTime is left alone, so short waits add up: 3 ms now and 3 ms more make one frame
        // of 6 ms.
        return false;
    }
    lastTickTime = now;
    if (elapsed > kMaximumFrameMilliseconds)
    {
        // Time above the cap is dropped, not carried over: after a stall of 200 ms the delta is
        // 0.04 s, so the game slows down instead of leaping ahead.
        elapsed = kMaximumFrameMilliseconds;
    }
    deltaTime = static_cast<float>(elapsed) / 1000.0f;
    return true;
}

void GameManager::Update()
{
    // Tasks come before the spawn queue is emptied, so an object spawned by a task joins this same
    // update.
    RunMainThreadTasks();

    {
        // The lock is released before any object updates. An object may therefore spawn others
        // from its Update without a deadlock; they wait for the next update.
        std::lock_guard<std::mutex> lock(spawnQueueMutex);
        for (GameObject* gameObjectToSpawn : gameObjectsToSpawn)
        {
            gameObjects.push_back(gameObjectToSpawn);
        }
        gameObjectsToSpawn.clear();
    }

    // Frames driven without Init (tests) poll the process's input manager.
    InputsManager* inputs = inputsManager != nullptr ? inputsManager : InputsManager::GetInstance();
    auto it = gameObjects.begin();
    while (it != gameObjects.end())
    {
        GameObject* obj = *it;
        inputs->PollKeys();
        obj->Update(deltaTime);
        // obj has had its update for this frame, while the objects after it have not, so each pair
        // is tested between the two updates.
        CollideWithLaterObjects(it);
        if (obj->IsMarkedForDestroy())
        {
            // Deletion waits until the loop is over, so pointers to obj held by other objects stay
            // valid during the pass. An object marked after its own turn is taken out in the next
            // update.
            DestroyGameObject(obj);
            it = gameObjects.erase(it);
        }
        else
        {
            ++it;
        }
    }

    for (GameObject* gameObject : gameObjectsToDestroy)
    {
        delete gameObject;
    }
    gameObjectsToDestroy.clear();
}

void GameManager::CollideWithLaterObjects(std::list<GameObject*>::const_iterator it)
{
    GameObject* obj = *it;
    Collider* a = obj->GetCollider();
    for (auto otherIt = std::next(it); otherIt != gameObjects.end(); ++otherIt)
    {
        GameObject* other = *otherIt;
        // Both sides must agree to the pair. Past this check both colliders are used without a
        // null test, so an object without a collider has to refuse every pair.
        if (!obj->CanCollideWith(other) || !other->CanCollideWith(obj))
        {
            continue;
        }
        Collider* b = other->GetCollider();
        // A Passive collider runs no test and its object is told of no hit. With neither Passive,
        // a runs the test and both objects are told; with only a Passive, b runs it and only other
        // is told.
        if (a->GetResponse() != CollisionResponse::Passive)
        {
            if (a->CheckCollision(b))
            {
                obj->OnCollision(other, b->GetNormal());
                if (b->GetResponse() != CollisionResponse::Passive)
                {
                    other->OnCollision(obj, a->GetNormal());
                }
            }
        }
        else if (b->GetResponse() != CollisionResponse::Passive && b->CheckCollision(a))
        {
            other->OnCollision(obj, a->GetNormal());
        }
    }
}

void GameManager::HandleEvents()
{
    if (window == nullptr)
    {
        return;
    }
    sf::Event event;
    while (window->pollEvent(event))
    {
        if (event.type == sf::Event::Closed)
        {
            // The event is not used up here: the filter, and then the scene, still get it.
            window->close();
        }
        if (eventFilter && eventFilter(event))
        {
            continue;
        }
        if (scene != nullptr)
        {
            scene->HandleEvent(event);
        }
    }
}

void GameManager::Draw()
{
    if (window == nullptr)
    {
        return;
    }
    window->clear(sf::Color(100, 100, 100, 255));
    if (scene != nullptr)
    {
        scene->DrawUnderlay(*window);
    }
    // List order is drawing order, so objects spawned later cover earlier ones.
    for (GameObject* gameObject : gameObjects)
    {
        gameObject->Draw(window);
    }
    if (scene != nullptr)
    {
        scene->DrawOverlay(*window);
    }
    if (topLayer)
    {
        topLayer(*window);
    }
    // With the window's limit of 60 frames per second, this call also sleeps out what is left of
    // about 16 ms, which paces Run.
    window->display();
}

void GameManager::SpawnGameObject(GameObject* gameObject)
{
    std::lock_guard<std::mutex> lock(spawnQueueMutex);
    gameObjectsToSpawn.push_back(gameObject);
}

void GameManager::DestroyGameObject(GameObject* gameObject)
{
    // Only queues the deletion. The caller must also take the object out of gameObjects, as Update
    // does, or the live list would keep a pointer to a deleted object.
    gameObjectsToDestroy.push_back(gameObject);
}

void GameManager::SetFrameTask(std::function<void(std::uint32_t frameTime)> task)
{
    frameTask = std::move(task);
}

void GameManager::SetEventFilter(std::function<bool(const sf::Event& event)> filter)
{
    eventFilter = std::move(filter);
}

void GameManager::SetTopLayer(std::function<void(sf::RenderWindow& window)> layer)
{
    topLayer = std::move(layer);
}

void GameManager::PostToMainThread(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(mainThreadTasksMutex);
    mainThreadTasks.push_back(std::move(task));
}

void GameManager::RunMainThreadTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mainThreadTasksMutex);
        // The swap empties the queue in one step, so each task runs once and posting threads wait
        // only for the swap, not for the tasks.
        tasks.swap(mainThreadTasks);
    }
    // Outside the lock: a task may post further tasks, which wait for the
    // next update.
    for (std::function<void()>& task : tasks)
    {
        // Calling an empty std::function would throw, so an empty task is skipped.
        if (task)
        {
            task();
        }
    }
}
