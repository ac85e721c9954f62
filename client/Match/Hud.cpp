/*
 * Draws the current lines as a right-aligned panel in the window's top-right corner. A first pass
 * builds the texts and finds the widest, because the panel has to be sized and drawn before the
 * text that lies on it; a second pass places them.
 */
#include "Match/Hud.h"

#include "Objects/NamedAvatar.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/System/String.hpp>

#include <algorithm>

namespace
{
// Window pixels: small beside the game, legible over it.
constexpr unsigned int kHudCharacterSize = 22;
constexpr float kHudLineHeight = 30.f;
constexpr float kHudPadding = 12.f;
constexpr float kHudMargin = 16.f;
const sf::Color kHudBackground(0, 0, 0, 170);
} // namespace

Hud& Hud::Get()
{
    static Hud hud;
    return hud;
}

void Hud::Draw(sf::RenderWindow& window) const
{
    if (lines.empty())
    {
        return;
    }
    // A copy, since getView returns a reference to the view that setView is about to replace; the
    // last line restores it.
    const sf::View gameView = window.getView();
    window.setView(window.getDefaultView());
    std::vector<sf::Text> texts;
    float widest = 0.f;
    for (const std::string& line : lines)
    {
        // The lines are UTF-8; an sf::String made directly from a std::string would be read in the
        // locale's encoding.
        texts.emplace_back(sf::String::fromUtf8(line.begin(), line.end()), NamedAvatar::LabelFont(),
                           kHudCharacterSize);
        widest = std::max(widest, texts.back().getLocalBounds().width);
    }
    const float width = widest + 2.f * kHudPadding;
    // Two lines give 2 * 30 + 2 * 12 = 84 pixels.
    const float height = kHudLineHeight * static_cast<float>(lines.size()) + 2.f * kHudPadding;
    // A window 800 wide puts the right edge at 784; with a widest line of 200 the panel is 224
    // wide and starts at 560.
    const float right = static_cast<float>(window.getSize().x) - kHudMargin;
    sf::RectangleShape panel(sf::Vector2f(width, height));
    panel.setPosition(right - width, kHudMargin);
    panel.setFillColor(kHudBackground);
    window.draw(panel);
    float y = kHudMargin + kHudPadding;
    for (sf::Text& text : texts)
    {
        text.setFillColor(sf::Color::White);
        text.setPosition(right - kHudPadding - text.getLocalBounds().width, y);
        window.draw(text);
        y += kHudLineHeight;
    }
    window.setView(gameView);
}
