/*
 * Opens a real window for each test, publishes it as the game window and reads its pixels back
 * from the X server. SetUp builds on the scripted frames of ArenaFrames, and ExpectPixels compares
 * a captured image with expected colours.
 */
#include "ArenaWindow.h"

#include "DesktopTools.h"
#include "GameWindow.h"
#include "PinGraphicsDrivers.h"

void ArenaWindow::SetUp()
{
    ArenaFrames::SetUp();
    ASSERT_TRUE(display.IsReady());
    ASSERT_TRUE(OpenOnScreen(window, 1000, 800));
    handle = window.getSystemHandle();
    *GetGameWindow() = &window;
}

bool OpenOnScreen(sf::RenderWindow& window, unsigned int width, unsigned int height)
{
    window.create(sf::VideoMode(width, height), "Zentrofa");
    if (!window.isOpen())
    {
        return false;
    }
    window.setPosition(sf::Vector2i(0, 0));
    // Comes after create, because pinning finds just the drivers that are loaded by then.
    DesktopTools::PinGraphicsDrivers();
    return true;
}

void ArenaWindow::TearDown()
{
    // The manager and inputs are emptied while the game window pointer is still set.
    ArenaFrames::TearDown();
    *GetGameWindow() = nullptr;
}

sf::Image ArenaWindow::Capture()
{
    sf::Image image;
    // A failed capture does not stop the test here; an empty image then makes ExpectPixels report
    // its pixels as off the image.
    EXPECT_TRUE(DesktopTools::CaptureWindow(handle, image));
    EXPECT_EQ(image.getSize(), sf::Vector2u(1000, 800));
    return image;
}

std::string Describe(const sf::Color& color)
{
    // Alpha is left out, so ExpectPixels ignores it.
    return "(" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " +
           std::to_string(color.b) + ")";
}

void ExpectPixels(const sf::Image& image, std::initializer_list<ExpectedPixel> pixels)
{
    for (const ExpectedPixel& pixel : pixels)
    {
        // Bounds are tested first because getPixel does not check them; the remaining pixels are
        // still compared.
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
