// A stand-in for a game program in tests of the desktop tools: one full-HD
// window of the given title, filled with the given colour, until it is asked
// to close. Usage: DesktopTestWindow TITLE RED GREEN BLUE
#include "PinGraphicsDrivers.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: DesktopTestWindow TITLE RED GREEN BLUE" << std::endl;
        return 2;
    }
    const sf::Color colour(static_cast<sf::Uint8>(std::atoi(argv[2])),
                           static_cast<sf::Uint8>(std::atoi(argv[3])),
                           static_cast<sf::Uint8>(std::atoi(argv[4])));
    sf::RenderWindow window(sf::VideoMode(1920, 1080), argv[1]);
    DesktopTools::PinGraphicsDrivers();
    window.setFramerateLimit(30);
    while (window.isOpen())
    {
        sf::Event event;
        while (window.pollEvent(event))
        {
            if (event.type == sf::Event::Closed)
            {
                window.close();
            }
        }
        window.clear(colour);
        window.display();
    }
    return 0;
}
