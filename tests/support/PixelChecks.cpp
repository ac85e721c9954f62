/*
 * Compares chosen pixels of an image through their text form, so one bad pixel is reported and the
 * rest are still checked.
 */
#include "PixelChecks.h"

#include <gtest/gtest.h>

std::string Describe(const sf::Color& color)
{
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " +
           std::to_string(color.b) + ")";
}

void ExpectPixels(const sf::Image& image, std::initializer_list<ExpectedPixel> pixels)
{
    for (const ExpectedPixel& pixel : pixels)
    {
        // Negatives are tested before the casts, which would wrap them. In an image 100 wide, x =
        // 99 passes and 100 does not.
        if (pixel.x < 0 || pixel.y < 0 || static_cast<unsigned>(pixel.x) >= image.getSize().x ||
            static_cast<unsigned>(pixel.y) >= image.getSize().y)
        {
            ADD_FAILURE() << "pixel (" << pixel.x << ", " << pixel.y << ") is off the image";
            continue;
        }
        const sf::Color actual = image.getPixel(pixel.x, pixel.y);
        EXPECT_EQ(Describe(actual), Describe(pixel.color))
            << "at pixel (" << pixel.x << ", " << pixel.y << ")";
    }
}
