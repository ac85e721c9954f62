#include "Engine/ClientFont.h"

#include "Platform/PlatformFont.h"

#include <SFML/Graphics/Font.hpp>

#include <vector>

const sf::Font* ClientFont::Get()
{
    // The font reads its glyphs from these bytes for as long as it lives.
    static std::vector<unsigned char> bytes;
    static sf::Font font;
    static const bool isLoaded =
        Platform::ReadClientFont(bytes) && font.loadFromMemory(bytes.data(), bytes.size());
    return isLoaded ? &font : nullptr;
}
