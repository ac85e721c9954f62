#include "NamedAvatar.h"

#include "CenterAnchor.h"
#include "Platform/PlatformClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/String.hpp>

#include <iostream>

#ifndef ZENTROFA_FONT_PATH
#error "ZENTROFA_FONT_PATH must name the menu's font file"
#endif

namespace
{
// World units, like the avatar's radius of 20: the view scales both.
const unsigned int kNameCharacterSize = 12;
// Between the top of the circle and the bottom of the name.
const float kNameGap = 4.f;

// Loaded at the first name drawn, on the main thread; a missing file leaves
// the names unseen and the game going.
const sf::Font& NameFont()
{
    static sf::Font font;
    static const bool isLoaded = []
    {
        const bool loaded = font.loadFromFile(ZENTROFA_FONT_PATH);
        if (!loaded)
        {
            std::cerr << "NamedAvatar(Draw): the font for player names cannot be loaded."
                      << std::endl;
        }
        return loaded;
    }();
    (void)isLoaded;
    return font;
}
} // namespace

NamedAvatar::NamedAvatar(const std::string& utf8Name) : name(utf8Name) {}

const sf::Font& NamedAvatar::LabelFont()
{
    return NameFont();
}

void NamedAvatar::TakeReport(const RemoteMotion::Report& report, std::uint32_t arrival)
{
    motion.Take(report, arrival);
}

void NamedAvatar::Update(float deltaTime)
{
    GameObject::Update(deltaTime);
    if (!motion.HasReports())
    {
        return;
    }
    const Vector2<float> position = motion.Sample(Platform::GetMilliseconds());
    // Standing still costs nothing.
    const Vector2<float> current = GetPosition(kCenterAnchor);
    if (position.x != current.x || position.y != current.y)
    {
        SetPosition(position, kCenterAnchor);
    }
}

void NamedAvatar::Draw(sf::RenderWindow* window)
{
    GameObject::Draw(window);
    if (window == nullptr || name.empty())
    {
        return;
    }
    sf::Text label(sf::String::fromUtf8(name.begin(), name.end()), NameFont(), kNameCharacterSize);
    label.setFillColor(sf::Color::White);
    label.setOutlineColor(sf::Color::Black);
    label.setOutlineThickness(1.f);
    const sf::FloatRect bounds = label.getLocalBounds();
    const Vector2<float> top = GetPosition(Vector2<float>(0.5f, 0.f));
    label.setOrigin(bounds.left + bounds.width / 2.f, bounds.top + bounds.height);
    label.setPosition(top.x, top.y - kNameGap);
    window->draw(label);
}
