#include "Objects/NamedAvatar.h"

#include "Engine/CenterAnchor.h"
#include "Engine/ClientFont.h"
#include "Engine/MatchClock.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/String.hpp>

#include <iostream>

namespace
{
// World units, like the avatar's radius of 20: the view scales both.
const unsigned int kNameCharacterSize = 12;
// Between the top of the circle and the bottom of the name.
const float kNameGap = 4.f;

// Looked up at the first name drawn; a missing font leaves the names unseen
// and the game going.
const sf::Font* NameFont()
{
    static const sf::Font* const font = []
    {
        const sf::Font* loaded = ClientFont::Get();
        if (loaded == nullptr)
        {
            std::cerr << "NamedAvatar(Draw): the font for player names cannot be loaded."
                      << std::endl;
        }
        return loaded;
    }();
    return font;
}
} // namespace

NamedAvatar::NamedAvatar(const std::string& utf8Name, std::uint64_t playerId)
    : name(utf8Name), playerId(playerId)
{
}

const sf::Font& NamedAvatar::LabelFont()
{
    // Without a font, texts drawn with this empty one show nothing.
    static const sf::Font none;
    const sf::Font* font = NameFont();
    return font != nullptr ? *font : none;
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
    const Vector2<float> position = motion.Sample(MatchClock::Now());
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
    const sf::Font* font = NameFont();
    if (font == nullptr)
    {
        return;
    }
    sf::Text label(sf::String::fromUtf8(name.begin(), name.end()), *font, kNameCharacterSize);
    label.setFillColor(sf::Color::White);
    label.setOutlineColor(sf::Color::Black);
    label.setOutlineThickness(1.f);
    const sf::FloatRect bounds = label.getLocalBounds();
    const Vector2<float> top = GetPosition(Vector2<float>(0.5f, 0.f));
    label.setOrigin(bounds.left + bounds.width / 2.f, bounds.top + bounds.height);
    label.setPosition(top.x, top.y - kNameGap);
    window->draw(label);
}
