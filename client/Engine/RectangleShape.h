#pragma once

#include "Engine/Shape.h"

#include <SFML/Graphics/RectangleShape.hpp>

#include <memory>

namespace Vorn
{
// Until Init succeeds there is no drawable: getters answer zero and setters and
// Draw do nothing.
class RectangleShape : public Shape
{
public:
    RectangleShape();
    ~RectangleShape() override;

    using Shape::Init;
    using Shape::SetPosition;

    Vector2<float> GetPosition(const Vector2<float>& origin) const override;
    Vector2<float> GetSize() const override;
    sf::RectangleShape* GetSfShape() override;
    void SetPosition(float x, float y, const Vector2<float>& origin) override;
    // Keeps the top-left corner, so the centre moves by half the change.
    void SetSize(const Vector2<float>& size) override;
    bool Init(const Vector2<float>& position, const Vector2<float>& size) override;

private:
    void Uninit();

    bool isInitialized;
    std::unique_ptr<sf::RectangleShape> sfShape;
};
} // namespace Vorn
