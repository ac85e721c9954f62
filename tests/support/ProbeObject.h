/*
 * Declares a game object that tests watch through its public fields, journal and callbacks, and
 * helpers that allocate one with new and hand back the raw pointer.
 */
#pragma once

#include "Engine/Collider.h"
#include "Engine/GameObject.h"
#include "Util/Vector2.h"

#include <functional>
#include <string>
#include <vector>

// A game object that records what the game manager does to it.
class ProbeObject : public GameObject
{
public:
    explicit ProbeObject(std::vector<std::string>* journal = nullptr, std::string name = "");
    ~ProbeObject() override;

    void Update(float deltaTime) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;

    std::string name;
    // Not owned, and may be null. It must outlive the probe, whose destructor still writes to it.
    std::vector<std::string>* journal;
    int updates = 0;
    // Entry i belongs with normals[i]. Entries stay after the other object is deleted, so compare
    // them rather than dereference.
    std::vector<GameObject*> collidedWith;
    std::vector<Vector2<float>> normals;
    std::function<void(ProbeObject&)> onUpdate;
    std::function<void(ProbeObject&, GameObject*)> onCollision;
    // Set to true by the destructor when not null, so the bool must outlive the probe.
    bool* deletedFlag = nullptr;
};

// Circle and rectangle probes, initialised at a centre.
ProbeObject* MakeCircle(const Vector2<float>& center, float radius,
                        CollisionResponse response = CollisionResponse::Passive,
                        std::vector<std::string>* journal = nullptr, const std::string& name = "");
ProbeObject* MakeRectangle(const Vector2<float>& center, const Vector2<float>& size,
                           CollisionResponse response = CollisionResponse::Passive);
