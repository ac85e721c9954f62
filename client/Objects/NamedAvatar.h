#pragma once

#include "Engine/GameObject.h"
#include "Objects/RemoteMotion.h"

#include <cstdint>
#include <string>

namespace sf
{
class Font;
class RenderWindow;
} // namespace sf

// A remote player's avatar with its player's name written above the circle,
// in the connection menu's font. The name is given before the avatar is
// handed to the main thread; after that only the main thread touches it
// (a name learnt later comes as a posted task). The text is made where it is
// drawn, on the main thread.
class NamedAvatar : public GameObject
{
public:
    // The id is the player's (its greeting's playerUUID), 0 when unknown.
    explicit NamedAvatar(const std::string& utf8Name, std::uint64_t playerId = 0);

    // Moved every frame to where its reports say it was a little while ago.
    void Update(float deltaTime) override;
    void Draw(sf::RenderWindow* window) override;
    void TakeReport(const RemoteMotion::Report& report, std::uint32_t arrival);
    // The font of the names, for other text drawn over the game.
    static const sf::Font& LabelFont();

    const std::string& GetName() const { return name; }
    void SetName(const std::string& utf8Name) { name = utf8Name; }
    std::uint64_t GetPlayerId() const { return playerId; }

private:
    std::string name;
    std::uint64_t playerId;
    RemoteMotion motion;
};
