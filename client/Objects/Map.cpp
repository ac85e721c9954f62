/*
 * Builds the four borders of a rectangle and draws them either at full size or shrunk into a
 * minimap. Init lists the borders as plans, has MakeBorder turn each into a shape, and fills
 * `borders` only once all four exist; Draw and DrawMinimap then read that vector. The minimap
 * divides by `width`, so Init must have succeeded with a width above zero before it is drawn.
 */
#include "Objects/Map.h"

#include "Engine/CenterAnchor.h"
#include "Engine/CircleShape.h"
#include "Engine/ZeroedAllocation.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>
#include <utility>

namespace
{
const float kBorderThickness = 20.0f;
const sf::Color kBorderColor(0, 255, 0, 255);
const float kMinimapWidth = 150.0f;
const Vector2<float> kMinimapPosition(50.0f, 50.0f);
const float kPlayerMarkerRadius = 5.0f;
const sf::Color kPlayerMarkerColor(255, 255, 255, 255);
const sf::Color kOtherMarkerColor(255, 0, 0, 255);
const Vector2<float> kTopLeft(0.0f, 0.0f);

// One border still to be made: its corner and size in world units, and the lines printed when it
// succeeds or fails. The texts are string literals, so a plan owns nothing.
struct BorderPlan
{
    Vector2<float> topLeft;
    Vector2<float> size;
    const char* created;
    const char* failed;
};

// Null stands for both a failed allocation and a refused Init; in the second case the unique_ptr
// frees the shape on return.
std::unique_ptr<Vorn::RectangleShape> MakeBorder(const BorderPlan& plan)
{
    std::unique_ptr<Vorn::RectangleShape> border(NewZeroed<Vorn::RectangleShape>());
    if (border == nullptr || !border->Init(plan.topLeft, plan.size))
    {
        return nullptr;
    }
    // The anchor (0, 0) makes plan.topLeft the rectangle's corner; kCenterAnchor would put its
    // centre there.
    border->SetPosition(plan.topLeft, kTopLeft);
    border->SetFillColor(kBorderColor);
    return border;
}
} // namespace

Map::Map() : isInitialized(false), width(0.0f), height(0.0f), borderThickness(0.0f)
{
    Uninit();
}

Map::~Map()
{
    Uninit();
}

void Map::Uninit()
{
    borders.clear();
    isInitialized = false;
}

// After a failure isInitialized stays false, so Init may be called again, though width and height
// already hold the refused attempt's values.
bool Map::Init(float width, float height)
{
    std::cout << "[DEBUG] Début de Map::Init()" << std::endl;
    if (isInitialized)
    {
        std::cout << "[DEBUG] La carte est déjà initialisée !" << std::endl;
        return false;
    }
    this->width = width;
    this->height = height;
    borderThickness = kBorderThickness;

    std::cout << "[DEBUG] Création manuelle des bordures..." << std::endl;
    // For 1000 by 800 and a thickness of 20, the bottom border starts at y = 780 and the right one
    // at x = 980, so all lie inside the rectangle and overlap in 20 by 20 corners. GetBorders
    // exposes them in this order, so reordering the plans changes what its callers receive.
    const BorderPlan plans[] = {
        {{0.0f, 0.0f},
         {width, borderThickness},
         "[DEBUG] Bordure du haut créée !",
         "[ERREUR] Impossible d'initialiser la bordure du haut !"},
        {{0.0f, height - borderThickness},
         {width, borderThickness},
         "[DEBUG] Bordure du bas créée !",
         "[ERREUR] Impossible d'initialiser la bordure du bas !"},
        {{0.0f, 0.0f},
         {borderThickness, height},
         "[DEBUG] Bordure de gauche créée !",
         "[ERREUR] Impossible d'initialiser la bordure de gauche !"},
        {{width - borderThickness, 0.0f},
         {borderThickness, height},
         "[DEBUG] Bordure de droite créée !",
         "[ERREUR] Impossible d'initialiser la bordure de droite !"},
    };
    // Built aside so that a failure leaves no border half-made in `borders`.
    std::vector<std::unique_ptr<Vorn::RectangleShape>> made;
    for (const BorderPlan& plan : plans)
    {
        std::unique_ptr<Vorn::RectangleShape> border = MakeBorder(plan);
        if (border == nullptr)
        {
            std::cout << plan.failed << std::endl;
            return false;
        }
        made.push_back(std::move(border));
        std::cout << plan.created << std::endl;
    }

    std::cout << "[DEBUG] Ajout des bordures au tableau..." << std::endl;
    borders = std::move(made);
    std::cout << "[DEBUG] Bordures ajoutées !" << std::endl;

    isInitialized = true;
    std::cout << "[DEBUG] Map::Init() terminé !" << std::endl;
    return true;
}

void Map::Update(float deltaTime)
{
    GameObject::Update(deltaTime);
}

void Map::Draw(sf::RenderWindow* window)
{
    GameObject::Draw(window);
    if (!isInitialized)
    {
        return;
    }
    for (const std::unique_ptr<Vorn::RectangleShape>& border : borders)
    {
        // Through the wrapper, so that its position reaches the drawable.
        border->Draw(window);
    }
}

void Map::OnCollision(GameObject* other, const Vector2<float>& collisionNormal)
{
    GameObject::OnCollision(other, collisionNormal);
}

bool Map::CanCollideWith(const GameObject*) const
{
    return false;
}

void Map::DrawMinimap(sf::RenderWindow* window, const Vector2<float>& playerPosition)
{
    DrawMinimap(window, playerPosition, {});
}

// One scale serves both axes, which keeps the arena's proportions: a width of 1000 gives 150 /
// 1000 = 0.15, so a height of 800 becomes 120.
void Map::DrawMinimap(sf::RenderWindow* window, const Vector2<float>& playerPosition,
                      const std::vector<Vector2<float>>& otherPlayers)
{
    const Vector2<float> minimapPosition = kMinimapPosition;
    const float scale = kMinimapWidth / width;

    for (const std::unique_ptr<Vorn::RectangleShape>& border : borders)
    {
        const Vector2<float> newSize = border->GetSize() * scale;
        // Scaling comes before the offset, so the minimap's place does not depend on the arena's
        // size. In the 1000 by 800 example the bottom border's centre (500, 790) lands at (125,
        // 168.5).
        const Vector2<float> newCenter =
            border->GetPosition(kCenterAnchor) * scale + minimapPosition;
        sf::RectangleShape scaledBorder(newSize.ToSfVector());
        // With the origin at half the size, setPosition places the centre, matching newCenter.
        scaledBorder.setOrigin((newSize * 0.5f).ToSfVector());
        scaledBorder.setPosition(newCenter.ToSfVector());
        scaledBorder.setFillColor(border->GetSfShape()->getFillColor());
        window->draw(scaledBorder);
    }

    // Only positions are scaled; the marker radius stays 5 whatever the arena's size. Positions
    // are not clamped, so a player outside the arena is marked outside the frame.
    for (const Vector2<float>& other : otherPlayers)
    {
        Vorn::CircleShape otherShape;
        otherShape.Init(other * scale + minimapPosition, kPlayerMarkerRadius);
        otherShape.SetFillColor(kOtherMarkerColor);
        otherShape.Draw(window);
    }

    // Drawn after the others so that the local player's marker stays on top where they overlap.
    const Vector2<float> scaledPlayerPosition = playerPosition * scale + minimapPosition;
    Vorn::CircleShape playerShape;
    playerShape.Init(scaledPlayerPosition, kPlayerMarkerRadius);
    playerShape.SetFillColor(kPlayerMarkerColor);
    playerShape.Draw(window);

    GameObject::Draw(window);
}
