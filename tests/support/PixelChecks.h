#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>

#include <initializer_list>
#include <string>

struct ExpectedPixel
{
    int x;
    int y;
    sf::Color color;
};

// Checks each pixel, naming the pixel and its color in failures.
void ExpectPixels(const sf::Image& image, std::initializer_list<ExpectedPixel> pixels);

std::string Describe(const sf::Color& color);
