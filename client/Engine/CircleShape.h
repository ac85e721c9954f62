#pragma once

#include "Engine/Shape.h"

#include <SFML/Graphics/CircleShape.hpp>

#include <memory>

namespace Vorn
{
// Until Init succeeds there is no drawable: getters answer 0 and setters and
// Draw do nothing.
class CircleShape : public Shape
{
public:
    CircleShape();
    ~CircleShape() override;

    using Shape::Init;
    using Shape::SetPosition;

    Vector2<float> GetPosition(const Vector2<float>& origin) const override;
    float GetRadius() const override;
    std::size_t GetPointCount() const override;
    sf::CircleShape* GetSfShape() override;
    void SetPosition(float x, float y, const Vector2<float>& origin) override;
    void SetRadius(float radius) override;
    void SetPointCount(std::size_t count) override;
    bool Init(const Vector2<float>& position, float radius) override;

private:
    void Uninit();

    bool isInitialized;
    std::unique_ptr<sf::CircleShape> sfShape;
};
} // namespace Vorn
