// The connection menu under a sequence of window events, each with the
// pointer's position, without a window: typing, clicks in and around the
// boxes, Enter, closing and events the menu ignores.
#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "FuzzInput.h"
#include "Menu/ConnectionMenu.h"

#include <SFML/System/Vector2.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#ifndef ZENTROFA_FONT_PATH
#error "ZENTROFA_FONT_PATH must name the menu's font file"
#endif

namespace
{
struct Texts
{
    std::string pseudo;
    std::string ip;
    std::string port;

    std::size_t Length() const { return pseudo.size() + ip.size() + port.size(); }
};

Texts Read(const ConnectionMenu& menu)
{
    return {menu.GetPseudo(), menu.GetIP(), menu.GetPort()};
}

// One event and the pointer's position. The position spans the boxes and a
// margin around them, so that clicks land inside, outside and on the edges.
sf::Event NextEvent(FuzzInput& input, sf::Vector2f& pointer)
{
    sf::Event event{};
    switch (input.Byte() % 6)
    {
    case 0:
    {
        event.type = sf::Event::TextEntered;
        const std::uint8_t code = input.Byte();
        // Mostly one byte: the ASCII the menu takes and the codes it drops.
        event.text.unicode = code < 0xf0 ? code : input.Uint32();
        break;
    }
    case 1:
        event.type = sf::Event::MouseButtonPressed;
        event.mouseButton.button = static_cast<sf::Mouse::Button>(input.Byte() % 5);
        pointer.x = 150.0f + static_cast<float>(input.Byte()) + 0.5f * (input.Byte() % 2);
        pointer.y = 80.0f + static_cast<float>(input.Uint16() % 280);
        break;
    case 2:
        event.type = sf::Event::KeyPressed;
        event.key.code = static_cast<sf::Keyboard::Key>(
            static_cast<int>(input.Byte() % (sf::Keyboard::KeyCount + 1)) - 1);
        break;
    case 3:
        event.type = sf::Event::Closed;
        break;
    default:
        event.type = static_cast<sf::Event::EventType>(input.Byte() % sf::Event::Count);
        break;
    }
    return event;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvironment::Start(ProgramSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ConnectionMenu menu(ZENTROFA_FONT_PATH);
    FuzzInput input(data, size);
    std::size_t typed = 0;
    bool enterSeen = false;
    Texts before = Read(menu);
    FuzzCheck(before.Length() == 0, "the menu starts empty");
    for (int step = 0; step < 256 && !input.IsEmpty(); ++step)
    {
        sf::Vector2f pointer;
        const sf::Event event = NextEvent(input, pointer);
        const bool keepsOpen = menu.HandleEvent(event, pointer);
        FuzzCheck(keepsOpen == (event.type != sf::Event::Closed),
                  "only the close event closes the window");
        const bool isText = event.type == sf::Event::TextEntered;
        typed += isText ? 1 : 0;
        enterSeen = enterSeen ||
                    (event.type == sf::Event::KeyPressed && event.key.code == sf::Keyboard::Enter);
        FuzzCheck(menu.IsValidated() == enterSeen, "validated exactly once Enter was pressed");

        const Texts after = Read(menu);
        FuzzCheck(after.Length() <= typed, "the texts hold no more than what was typed");
        const int changed =
            (after.pseudo != before.pseudo) + (after.ip != before.ip) + (after.port != before.port);
        FuzzCheck(changed <= (isText ? 1 : 0), "an event edits one box at most, and only text");
        const std::size_t longer = after.Length() > before.Length() ? 1 : 0;
        const std::size_t shorter = before.Length() > after.Length() ? 1 : 0;
        FuzzCheck(before.Length() + longer - shorter == after.Length(),
                  "one character is added or removed at a time");
        before = after;
    }
    return 0;
}
