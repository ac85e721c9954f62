/*
 * Turns finished board rows into pictures or text: Draw paints a centred panel over the current
 * frame, Describe builds one line from the same rows. Neither sorts nor filters, so the order on
 * screen is the order of the vector. Both share PingText, so an unknown ping reads the same in
 * each.
 */
#include "Match/ScoreboardView.h"

#include "Objects/NamedAvatar.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RectangleShape.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/System/String.hpp>

namespace
{
// Window pixels: the board keeps its size whatever the camera does.
constexpr float kWidth = 960.f;
constexpr float kRowHeight = 40.f;
constexpr float kPadding = 24.f;
constexpr unsigned int kCharacterSize = 28;
constexpr float kScoredColumn = 340.f;
constexpr float kHitColumn = 510.f;
constexpr float kPingColumn = 660.f;
constexpr float kLossColumn = 800.f;
const sf::Color kBackground(0, 0, 0, 190);
const sf::Color kLocalRow(40, 90, 255, 200);

// Only the kUnknown marker gives a question mark; a measured 0 shows as "0 ms".
std::string PingText(std::uint16_t ping)
{
    return ping == ReportExtension::kUnknown ? "?" : std::to_string(ping) + " ms";
}

// Per mille as a percentage with one decimal: 205 is 20.5%.
std::string LossText(std::uint16_t loss)
{
    if (loss == ReportExtension::kUnknown)
    {
        return "?";
    }
    // Integer division and remainder keep the decimal exact: 5 gives "0.5%" and 1000 gives
    // "100.0%".
    return std::to_string(loss / 10) + "." + std::to_string(loss % 10) + "%";
}

void DrawText(sf::RenderWindow& window, const std::string& utf8, float x, float y,
              const sf::Color& color)
{
    sf::Text text(sf::String::fromUtf8(utf8.begin(), utf8.end()), NamedAvatar::LabelFont(),
                  kCharacterSize);
    text.setFillColor(color);
    text.setPosition(x, y);
    window.draw(text);
}
} // namespace

void ScoreboardView::Draw(sf::RenderWindow& window, const std::vector<Match::BoardRow>& rows)
{
    // The caller's view is put back at the end; without that, whatever is drawn next would lose
    // the camera.
    const sf::View gameView = window.getView();
    window.setView(window.getDefaultView());
    const sf::Vector2u size = window.getSize();
    // One line more than there are rows, for the headings: two rows give 48 + 40 * 3 = 168 pixels.
    const float height = kPadding * 2.f + kRowHeight * static_cast<float>(rows.size() + 1);
    const float left = (static_cast<float>(size.x) - kWidth) / 2.f;
    const float top = (static_cast<float>(size.y) - height) / 2.f;

    sf::RectangleShape background(sf::Vector2f(kWidth, height));
    background.setPosition(left, top);
    background.setFillColor(kBackground);
    window.draw(background);

    float y = top + kPadding;
    const sf::Color heading(200, 200, 200, 255);
    DrawText(window, "Player", left + kPadding, y, heading);
    DrawText(window, "Hits scored", left + kScoredColumn, y, heading);
    DrawText(window, "Times hit", left + kHitColumn, y, heading);
    DrawText(window, "Ping", left + kPingColumn, y, heading);
    DrawText(window, "Loss", left + kLossColumn, y, heading);
    for (const Match::BoardRow& row : rows)
    {
        // Advancing before drawing leaves the first line to the headings, and happens for
        // spectators too, so the early continue below cannot make rows overlap.
        y += kRowHeight;
        if (row.isLocal)
        {
            // Narrower than the panel by one padding, half of it on each side, and drawn before
            // the texts so that it lies beneath them.
            sf::RectangleShape highlight(sf::Vector2f(kWidth - kPadding, kRowHeight));
            highlight.setPosition(left + kPadding / 2.f, y - 2.f);
            highlight.setFillColor(kLocalRow);
            window.draw(highlight);
        }
        DrawText(window, row.name, left + kPadding, y, sf::Color::White);
        if (row.isWatching)
        {
            DrawText(window, "watching", left + kScoredColumn, y, heading);
            continue;
        }
        DrawText(window, std::to_string(row.hitsScored), left + kScoredColumn, y, sf::Color::White);
        DrawText(window, std::to_string(row.timesHit), left + kHitColumn, y, sf::Color::White);
        DrawText(window, PingText(row.ping), left + kPingColumn, y, sf::Color::White);
        DrawText(window, LossText(row.loss), left + kLossColumn, y, sf::Color::White);
    }
    window.setView(gameView);
}

// Gives, for example, "MainScene(Scoreboard): [Ann (you): 3 hits, hit 1, ping 20 ms] [Bob
// (watching)]". Loss is left out, and no rows leave just the prefix.
std::string ScoreboardView::Describe(const std::vector<Match::BoardRow>& rows)
{
    std::string line = "MainScene(Scoreboard):";
    for (const Match::BoardRow& row : rows)
    {
        if (row.isWatching)
        {
            line += " [" + row.name + (row.isLocal ? " (you, watching)]" : " (watching)]");
            continue;
        }
        line += " [" + row.name + (row.isLocal ? " (you)" : "") + ": " +
                std::to_string(row.hitsScored) + " hits, hit " + std::to_string(row.timesHit) +
                ", ping " + PingText(row.ping) + "]";
    }
    return line;
}
