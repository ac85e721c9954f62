#pragma once

#include "Engine/GameObject.h"
#include "Engine/RectangleShape.h"
#include "Util/Vector2.h"

#include <memory>
#include <vector>

// The arena: a width by height rectangle framed on its inside by four green
// borders, and a minimap of the borders and the player drawn at a fixed place
// of the world. Its progress lines are French, on standard output.
//
// The map has neither shape nor collider: it is drawn, never collided with, so
// the collision pass leaves it out (CanCollideWith) and it can live among the
// game manager's objects like any other.
class Map : public GameObject
{
public:
    Map();
    ~Map() override;

    using GameObject::Init;

    void Update(float deltaTime) override;
    // The inherited drawing, then the borders once they exist.
    void Draw(sf::RenderWindow* window) override;
    void OnCollision(GameObject* other, const Vector2<float>& collisionNormal) override;
    bool CanCollideWith(const GameObject* other) const override;

    bool Init(float width, float height);
    // Minimap of the borders and a marker at the player's position, then the
    // inherited drawing; in world coordinates under the window's current view.
    void DrawMinimap(sf::RenderWindow* window, const Vector2<float>& playerPosition);
    // The same, with a red marker for each other player, drawn before the
    // player's own.
    void DrawMinimap(sf::RenderWindow* window, const Vector2<float>& playerPosition,
                     const std::vector<Vector2<float>>& otherPlayers);
    // Top, bottom, left, right once Init has succeeded; empty before.
    const std::vector<std::unique_ptr<Vorn::RectangleShape>>& GetBorders() const { return borders; }

private:
    void Uninit();

    bool isInitialized;
    std::vector<std::unique_ptr<Vorn::RectangleShape>> borders; // top, bottom, left, right
    float width;
    float height;
    float borderThickness;
};
