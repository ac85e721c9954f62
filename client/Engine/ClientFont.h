#pragma once

namespace sf
{
class Font;
}

// The font of every text the client draws (the menu's and the players'
// names), looked up and loaded once, on the thread that draws.
class ClientFont
{
public:
    // Null when no font could be loaded: texts then stay unseen.
    static const sf::Font* Get();
};
