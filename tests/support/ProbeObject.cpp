/*
 * Probes count updates, keep collisions and, given a journal, append a line per event to it.
 * Probes sharing one journal thus leave a single ordered record across objects. The overrides
 * still call GameObject, so a probe also behaves as an ordinary object.
 */
#include "ProbeObject.h"

#include <gtest/gtest.h>

#include <utility>

ProbeObject::ProbeObject(std::vector<std::string>* journal, std::string name)
    : name(std::move(name)), journal(journal)
{
}

ProbeObject::~ProbeObject()
{
    if (deletedFlag != nullptr)
    {
        *deletedFlag = true;
    }
    if (journal != nullptr)
    {
        journal->push_back("delete " + name);
    }
}

void ProbeObject::Update(float deltaTime)
{
    ++updates;
    if (journal != nullptr)
    {
        journal->push_back("update " + name);
    }
    // Runs after the count and journal entry but before the base update, so the callback sees this
    // update already counted.
    if (onUpdate)
    {
        onUpdate(*this);
    }
    GameObject::Update(deltaTime);
}

void ProbeObject::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    collidedWith.push_back(other);
    normals.push_back(collisionNormal);
    if (journal != nullptr)
    {
        // The cast gives null for an object that is not a probe, which is journalled as "?".
        const ProbeObject* probe = dynamic_cast<const ProbeObject*>(other);
        journal->push_back("collision " + name + " with " + (probe ? probe->name : "?"));
    }
    GameObject::OnCollision(other, collisionNormal);
    // Comes last, once the collision is recorded and the base class has handled it.
    if (onCollision)
    {
        onCollision(*this, other);
    }
}

ProbeObject* MakeCircle(const Vector2<float>& center, float radius, CollisionResponse response,
                        std::vector<std::string>* journal, const std::string& name)
{
    ProbeObject* probe = new ProbeObject(journal, name);
    // A failed Init marks the test as failed but does not stop it; the probe is still returned.
    EXPECT_TRUE(probe->Init(center, radius, sf::Color::White));
    probe->SetCollisionResponse(response);
    return probe;
}

ProbeObject* MakeRectangle(const Vector2<float>& center, const Vector2<float>& size,
                           CollisionResponse response)
{
    ProbeObject* probe = new ProbeObject();
    EXPECT_TRUE(probe->Init(center, size, sf::Color::Green));
    probe->SetCollisionResponse(response);
    return probe;
}
