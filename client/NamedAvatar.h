#pragma once

#include "GameObject.h"

#include <string>

namespace sf
{
class RenderWindow;
}

// A remote player's avatar with its player's name written above the circle,
// in the connection menu's font. The name is given before the avatar is
// handed to the main thread; after that only the main thread touches it
// (a name learnt later comes as a posted task). The text is made where it is
// drawn, on the main thread.
class NamedAvatar : public GameObject
{
public:
    explicit NamedAvatar(const std::string& utf8Name);

    void Draw(sf::RenderWindow* window) override;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& utf8Name) { name = utf8Name; }

private:
    std::string name;
};
