// The client's receive path under a short sequence of datagrams from the
// server's address and from strangers: the source, checksum and subject
// checks, then the packet handler, with a game manager and no window. Frames
// run between datagrams as the main thread would run them.
#include "DatagramDecoder.h"
#include "Engine/GameObject.h"
#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "FuzzInput.h"
#include "Logs/ThreadStruct.h"
#include "Managers/GameManager.h"
#include "Net/ClientPacketHandler.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "Net/ReportOrder.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr std::uint64_t kOwnID = 0x1111;

std::vector<Platform::SocketAddress> Sources()
{
    // The server answers from a new port each time; a stranger may use any.
    return {DatagramDecoder::Loopback(1, 15000), DatagramDecoder::Loopback(1, 40001),
            DatagramDecoder::Loopback(1, 40002), DatagramDecoder::Loopback(2, 15000)};
}

// Everything a previous input left: the avatars it spawned, the maps of the
// receive thread, the numbers it took and a new session it announced (the
// Welcome takes that).
void ResetClient()
{
    GameManager* manager = GameManager::GetInstance();
    manager->Uninit();
    Packet welcome;
    welcome.Init(0, MessageType::Welcome, "welcome", 1);
    HandleClientPacket(welcome, nullptr);
    NetworkingComponentClient::remotePlayers.clear();
    NetworkingComponentClient::localEntities.clear();
    NetworkingComponentClient::clientID = kOwnID;
    NetworkingComponentClient::sessionToken = 0;
    ClientReportOrder().Restart();
    GameObject* player = new GameObject();
    player->Init(Vector2<float>(100.0f, 100.0f), 20.0f, sf::Color::Blue);
    manager->SetPlayer(player);
}

// After a frame every avatar the receive thread knows is in the game, and
// nothing else is: a player with two would show two.
void CheckAvatars()
{
    std::size_t known = 0;
    for (const auto& [player, avatars] : NetworkingComponentClient::remotePlayers)
    {
        FuzzCheck(avatars.size() <= 1, "never two avatars for one player");
        FuzzCheck(player != kOwnID || avatars.empty(), "no avatar of this client itself");
        known += avatars.size();
    }
    GameManager* manager = GameManager::GetInstance();
    std::size_t live = 0;
    for (GameObject* gameObject : manager->GetGameObjects())
    {
        if (gameObject != manager->GetPlayer())
        {
            ++live;
        }
    }
    FuzzCheck(live == known, "the game shows exactly the avatars the client knows");
    FuzzCheck(NetworkingComponentClient::localEntities.size() <= 1,
              "this client has one entity at most");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ProgramSettings settings;
    settings.perComponentClientID = false;
    settings.handleClientPacket = &HandleClientPacket;
    FuzzEnvironment::Start(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzEnvironment::Reset();
    ResetClient();
    static const DatagramDecoder decoder(Sources(), {kOwnID, 0x2222, 0x3333, 0});

    ThreadStruct& thread = FuzzEnvironment::Thread();
    NetworkingComponentClient component;
    component.SetTargetAddress(DatagramDecoder::Loopback(1, 15000));
    const auto state = std::make_unique<DatagramDecoder::ReceiveState>();
    GameManager* manager = GameManager::GetInstance();

    FuzzInput input(data, size);
    for (int step = 0; step < 64 && !input.IsEmpty(); ++step)
    {
        const std::uint8_t action = input.Byte() % 8;
        if (action == 6)
        {
            // The client lost the server and greets again.
            ExpectNewSession();
        }
        else if (action != 7)
        {
            const int length = decoder.Next(input, *state);
            component.HandleDatagram(thread, *state, length);
        }
        FuzzEnvironment::Advance(16);
        manager->Update();
        CheckAvatars();
    }
    manager->Uninit();
    return 0;
}
