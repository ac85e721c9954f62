#pragma once

#include "GameObject.h"

#include <string>

namespace sf
{
class RenderWindow;
}

// A remote player's avatar with its player's name written above the circle,
// in the connection menu's font. The name is set before the avatar is handed
// to the main thread and never changes; the text is made on the main thread,
// where it is drawn.
class NamedAvatar : public GameObject
{
public:
    explicit NamedAvatar(const std::string& utf8Name);

    void Draw(sf::RenderWindow* window) override;

    const std::string& GetName() const { return name; }

private:
    std::string name;
};
