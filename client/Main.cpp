#include "ArenaClientSettings.h"
#include "GameWindow.h"
#include "Managers/GameManager.h"
#include "MiscUtils.h"
#include "NetworkingComponentClient.h"
#include "Packet.h"
#include "ProgramSettings.h"

#include <iostream>

int main()
{
    ProgramSettings::Set(ArenaClientSettings());
    CreateGameWindow(GetGameWindow());
    OpenConsole(GetGameWindow());
    if (!GameManager::GetInstance()->Init())
    {
        std::cerr << "ArenaClient: the game cannot start without its window." << std::endl;
        return 1;
    }

    // The greeting and the receiving share one socket: the server answers to
    // the address the greeting came from. Failures are reported by the
    // component itself and the game runs on without a server.
    NetworkingComponentClient networkingComponent;
    networkingComponent.Init(MiscUtils::GenerateRandomNumber(), NetworkProtocol::UDP);
    networkingComponent.Setup("127.0.0.1", 15000);
    Packet packet;
    packet.Init(0, MessageType::Hello, "hello", 0);
    networkingComponent.Send(packet);
    networkingComponent.StartReceiving();

    RunGame(GetGameWindow());

    // Locals go in reverse order: the packet, then the component.
    return 0;
}
