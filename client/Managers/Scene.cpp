/*
 * Holds a scene's link to its manager: Init sets it, Uninit and End drop it, and after that Init
 * takes effect again.
 */
#include "Managers/Scene.h"

Scene::Scene() : isInitialized(false), endRequested(false), gameManager(nullptr)
{
    Scene::Uninit();
}

Scene::~Scene()
{
    // Qualified, since no derived override runs from a destructor anyway.
    Scene::Uninit();
}

void Scene::Update(float)
{
    if (endRequested)
    {
        End();
    }
}

void Scene::DrawUnderlay(sf::RenderWindow&) {}

void Scene::DrawOverlay(sf::RenderWindow&) {}

void Scene::Init(GameManager* manager)
{
    if (isInitialized)
    {
        return;
    }
    gameManager = manager;
    isInitialized = true;
}

void Scene::Uninit()
{
    gameManager = nullptr;
    endRequested = false;
    isInitialized = false;
}

void Scene::End()
{
    Uninit();
}
