#include "ClientPacketHandler.h"

#include "AllocationFailure.h"
#include "CenterAnchor.h"
#include "GameObject.h"
#include "LogsManager.h"
#include "Managers/GameManager.h"
#include "NetworkingComponentClient.h"
#include "Packet.h"
#include "ZeroedAllocation.h"

#include <SFML/Graphics/Color.hpp>

#include <iostream>
#include <mutex>
#include <string>

// Threads: this runs on the receive thread. remotePlayers belongs to that
// thread alone. Avatars are built here, before anyone else can see them, and
// handed over through the game manager's locked spawn queue; once live they
// belong to the main thread, so later moves travel to it as posted tasks.
// localEntities is shared with the main thread under entitiesMutex.
namespace
{
const Vector2<float> kNewcomerPosition(100.0f, 100.0f);
constexpr float kAvatarRadius = 20.0f;

void WriteEvent(LogsManager* logs, const std::string& sentence, bool isError)
{
    (isError ? std::cerr : std::cout) << sentence << std::endl;
    if (logs != nullptr)
    {
        logs->Write(sentence + " \n", true);
    }
}

// A remote player's red avatar, centred on position; null when memory runs out.
GameObject* CreateAvatar(const Vector2<float>& position)
{
    GameObject* avatar = NewZeroed<GameObject>();
    if (avatar == nullptr)
    {
        ReportFailedAllocation("GameObject");
        return nullptr;
    }
    avatar->Init(position, kAvatarRadius, sf::Color(255, 0, 0, 255));
    GameManager::GetInstance()->SpawnGameObject(avatar);
    return avatar;
}

void HandleHello(const Packet& packet, LogsManager* logs)
{
    WriteEvent(logs, "NetworkingComponentServer(): Another Client connected.", false);
    const PacketBody& body = packet.GetBody();
    if (body.entityID == 0)
    {
        WriteEvent(logs, "NetworkingComponentServer(): [CORRUPTED] The entityID is not valid.",
                   true);
        return;
    }
    auto& remotePlayers = NetworkingComponentClient::remotePlayers;
    if (remotePlayers.count(body.playerUUID) != 0)
    {
        WriteEvent(logs, "NetworkingComponentServer(): The player is already connected.", false);
        return;
    }
    // The newcomer stands on the spawn point until it reports a move.
    GameObject* avatar = CreateAvatar(kNewcomerPosition);
    if (avatar != nullptr)
    {
        remotePlayers[body.playerUUID] = {{body.entityID, avatar}};
    }
}

void HandleWelcome(const Packet& packet, LogsManager* logs)
{
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        // An id already present keeps its object.
        NetworkingComponentClient::localEntities.emplace(packet.GetBody().entityID,
                                                         GameManager::GetInstance()->GetPlayer());
    }
    WriteEvent(logs, "NetworkingComponentServer(): Connected to the server.", false);
}

void HandlePlayerPosition(const Packet& packet, LogsManager* logs)
{
    WriteEvent(logs, "NetworkingComponentServer(): Player position received.", false);
    const PacketBody& body = packet.GetBody();
    const Vector2<float> position = body.position;
    auto& entities = NetworkingComponentClient::remotePlayers[body.playerUUID];
    const auto known = entities.find(body.entityID);
    if (known != entities.end())
    {
        GameObject* avatar = known->second;
        GameManager::GetInstance()->PostToMainThread(
            [avatar, position] { avatar->SetPosition(position, kCenterAnchor); });
        return;
    }
    // A player first seen moving appears where it says it is, not on the
    // spawn point, where an idle player would otherwise stay for ever.
    GameObject* avatar = CreateAvatar(position);
    if (avatar != nullptr)
    {
        entities[body.entityID] = avatar;
    }
    else if (entities.empty())
    {
        NetworkingComponentClient::remotePlayers.erase(body.playerUUID);
    }
}
} // namespace

void HandleClientPacket(const Packet& packet, LogsManager* logs)
{
    switch (packet.GetHeader().messageType)
    {
    case MessageType::Hello:
        HandleHello(packet, logs);
        break;
    case MessageType::Welcome:
        HandleWelcome(packet, logs);
        break;
    case MessageType::PlayerPosition:
        HandlePlayerPosition(packet, logs);
        break;
    default:
        break;
    }
}
