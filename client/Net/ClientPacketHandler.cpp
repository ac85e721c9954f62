#include "Net/ClientPacketHandler.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/MatchClock.h"
#include "Engine/ZeroedAllocation.h"
#include "Logs/LogsManager.h"
#include "Managers/GameManager.h"
#include "Match/LinkQuality.h"
#include "Match/Match.h"
#include "Net/ArenaSize.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/ReportExtension.h"
#include "Net/ReportOrder.h"
#include "Net/SpectatorSection.h"
#include "Objects/Arena.h"
#include "Objects/NamedAvatar.h"
#include "Objects/Player.h"
#include "Platform/PlatformClock.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

// Threads: this runs on the receive thread. remotePlayers belongs to that
// thread alone. Avatars are built here, before anyone else can see them, and
// handed over through the game manager's locked spawn queue; once live they
// belong to the main thread, so later moves and their destruction travel to
// it as posted tasks. An avatar leaves remotePlayers when its destruction is
// posted: no task posted after that one names it, and the tasks run in the
// order posted and before the spawn queue is emptied, so the avatar is
// deleted only once every task about it has run, even one still queued to
// spawn. localEntities is shared with the main thread under entitiesMutex.
namespace
{
const Vector2<float> kNewcomerPosition(100.0f, 100.0f);
constexpr float kAvatarRadius = 20.0f;

// Set by the main thread when it greets anew, taken by the next Welcome.
std::atomic<bool> newSessionExpected{false};
// Whether the last Welcome took this client as a spectator; written before
// the component counts the Welcome, so whoever sees the count sees it.
std::atomic<bool> welcomedAsSpectator{false};

// A receive thread that batches its log leaves its console lines unflushed
// too: it flushes both together.
void WriteEvent(LogsManager* logs, const std::string& sentence, bool isError, bool onConsole = true)
{
    if (onConsole)
    {
        std::ostream& console = isError ? std::cerr : std::cout;
        console << sentence << '\n';
        if (logs == nullptr || !logs->IsBatching())
        {
            console.flush();
        }
    }
    if (logs != nullptr)
    {
        logs->Write(sentence + " \n", true);
    }
}

// The names the players' greetings carried, made fit to show; receive
// thread only. A player first seen moving (its greeting lost) is drawn
// without one.
std::map<std::uint64_t, std::string>& RemoteNames()
{
    static std::map<std::uint64_t, std::string> names;
    return names;
}

std::string NameOf(std::uint64_t playerUUID)
{
    const auto known = RemoteNames().find(playerUUID);
    return known == RemoteNames().end() ? std::string() : known->second;
}

// A remote player's red avatar, centred on position, with the player's name
// above it if it has one; null when memory runs out.
GameObject* CreateAvatar(const Vector2<float>& position, const std::string& name,
                         std::uint64_t playerUUID)
{
    GameObject* avatar = NewZeroed<NamedAvatar>(name, playerUUID);
    if (avatar == nullptr)
    {
        ReportFailedAllocation("NamedAvatar");
        return nullptr;
    }
    avatar->Init(position, kAvatarRadius, sf::Color(255, 0, 0, 255));
    GameManager::GetInstance()->SpawnGameObject(avatar);
    return avatar;
}

// Marked on the main thread, which then deletes them at the end of its update.
void DestroyAvatars(const std::map<std::uint64_t, GameObject*>& avatars)
{
    for (const auto& entry : avatars)
    {
        // A plain variable: a structured binding cannot be captured before C++20.
        GameObject* avatar = entry.second;
        GameManager::GetInstance()->PostToMainThread([avatar] { avatar->Destroy(); });
    }
}

void HandleHello(const Packet& packet, LogsManager* logs)
{
    const PacketBody& body = packet.GetBody();
    const std::uint32_t number = packet.GetHeader().messageNumber;
    ReportOrder& order = ClientReportOrder();
    // A copy of a greeting from before the player left, late on the way.
    if (order.HasLeft(body.playerUUID) && !order.IsNews(body.playerUUID, number))
    {
        return;
    }
    WriteEvent(logs, "NetworkingComponentServer(): Another Client connected.", false);
    if (body.entityID == 0)
    {
        WriteEvent(logs, "NetworkingComponentServer(): [CORRUPTED] The entityID is not valid.",
                   true);
        return;
    }
    // Never trusted: it goes to the screen.
    const std::string name = PlayerName::FromGreeting(body.MessageText());
    const std::uint64_t player = body.playerUUID;
    // A spectator has no avatar: it is only listed as watching. Malformed,
    // the section still says who greets.
    SpectatorSection spectator;
    if (SpectatorSection::ReadFrom(packet, spectator) != RecordReader::Result::Absent)
    {
        WriteEvent(logs, "NetworkingComponentServer(): A spectator is watching.", false);
        if (order.HasLeft(player))
        {
            order.Take(player, number);
        }
        GameManager::GetInstance()->PostToMainThread([player, name]
                                                     { Match::Get().SetWatching(player, name); });
        return;
    }
    RemoteNames()[body.playerUUID] = name;
    GameManager::GetInstance()->PostToMainThread([player, name]
                                                 { Match::Get().SetPresent(player, name, true); });
    auto& remotePlayers = NetworkingComponentClient::remotePlayers;
    const auto known = remotePlayers.find(body.playerUUID);
    if (known != remotePlayers.end())
    {
        const auto avatar = known->second.find(body.entityID);
        if (avatar != known->second.end())
        {
            WriteEvent(logs, "NetworkingComponentServer(): The player is already connected.",
                       false);
            // First seen moving, before its greeting came: the name it lacked.
            NamedAvatar* named = dynamic_cast<NamedAvatar*>(avatar->second);
            if (named != nullptr)
            {
                GameManager::GetInstance()->PostToMainThread([named, name]
                                                             { named->SetName(name); });
            }
            return;
        }
        // The player was welcomed anew (the server started again): its old
        // avatar would stand still for ever beside the new one.
        DestroyAvatars(known->second);
        remotePlayers.erase(known);
    }
    if (order.HasLeft(body.playerUUID))
    {
        order.Take(body.playerUUID, number);
    }
    // The newcomer stands on the spawn point until it reports a move.
    GameObject* avatar = CreateAvatar(kNewcomerPosition, name, body.playerUUID);
    if (avatar != nullptr)
    {
        remotePlayers[body.playerUUID] = {{body.entityID, avatar}};
    }
}

// Runs on the main thread. The local player, if the new walls leave it
// outside or inside one, goes back to the spawn point.
void TakeArena(bool hasArena, ArenaSize size)
{
    Arena& arena = Arena::Get();
    if (!hasArena)
    {
        arena.Remove();
        return;
    }
    arena.Build(static_cast<float>(size.width), static_cast<float>(size.height));
    Player* player = dynamic_cast<Player*>(GameManager::GetInstance()->GetPlayer());
    if (player != nullptr && !arena.Holds(player->GetPosition(kCenterAnchor), player->GetRadius()))
    {
        player->Respawn();
    }
}

void WriteWaitingLines(LogsManager* logs)
{
    // The main thread has no log file: its lines wait for this one.
    for (const std::string& line : Match::Get().TakeLogLines())
    {
        if (logs != nullptr)
        {
            logs->Write(line, true);
        }
    }
}

void HandleWelcome(const Packet& packet, LogsManager* logs)
{
    const std::uint32_t entityID = packet.GetBody().entityID;
    SpectatorSection spectator;
    welcomedAsSpectator =
        SpectatorSection::ReadFrom(packet, spectator) == RecordReader::Result::Read;
    // Every Welcome says what the arena is now: none from a server without
    // one (or one that knows nothing of arenas).
    ArenaSize arena;
    const bool hasArena = ArenaSize::ReadFrom(packet, arena) == RecordReader::Result::Read;
    GameManager::GetInstance()->PostToMainThread([hasArena, arena] { TakeArena(hasArena, arena); });
    // Numbers start over only with a new session: after a greeting that
    // followed the server's silence, or when the server knows this client
    // under another entity id. The first Welcome is no such thing: the
    // others' reports relayed before it came from the same session.
    bool isNewSession = newSessionExpected.exchange(false);
    bool alreadyWelcomed = false;
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        auto& localEntities = NetworkingComponentClient::localEntities;
        alreadyWelcomed = localEntities.count(entityID) != 0;
        if (!alreadyWelcomed)
        {
            isNewSession = isNewSession || !localEntities.empty();
            // The old id would have the others draw a second avatar of it.
            localEntities.clear();
            localEntities.emplace(entityID, GameManager::GetInstance()->GetPlayer());
        }
    }
    if (isNewSession)
    {
        ClientReportOrder().Restart();
    }
    // A spectator's keep-alive is answered with a Welcome every second: only
    // the one that lets it in is news.
    if (welcomedAsSpectator && alreadyWelcomed && !isNewSession)
    {
        return;
    }
    WriteEvent(logs, "NetworkingComponentServer(): Connected to the server.", false);
}

void HandleDisconnect(const Packet& packet, LogsManager* logs)
{
    const PacketBody& body = packet.GetBody();
    // A copy of the notice, or one overtaken by the player's return.
    if (!ClientReportOrder().TakeLeaving(body.playerUUID, packet.GetHeader().messageNumber))
    {
        return;
    }
    WriteEvent(logs, "NetworkingComponentServer(): Player left.", false);
    RemoteNames().erase(body.playerUUID);
    const std::uint64_t player = body.playerUUID;
    GameManager::GetInstance()->PostToMainThread([player]
                                                 { Match::Get().SetPresent(player, "", false); });
    auto& remotePlayers = NetworkingComponentClient::remotePlayers;
    const auto known = remotePlayers.find(body.playerUUID);
    if (known != remotePlayers.end())
    {
        DestroyAvatars(known->second);
        remotePlayers.erase(known);
    }
}

// What the main thread needs of a report: where the avatar goes, and the
// record's news. Decoded here, where the packet is.
struct ReceivedReport
{
    RemoteMotion::Report motion;
    bool hasRecord = false;
    ReportExtension record;
    std::uint32_t arrival = 0;
};

ReceivedReport DecodeReport(const Packet& packet)
{
    ReceivedReport report;
    report.arrival = MatchClock::Now();
    report.motion.position = packet.GetBody().position;
    // Malformed or absent alike: the report is a plain position report.
    report.hasRecord =
        ReportExtension::ReadFrom(packet, report.record) == RecordReader::Result::Read;
    if (report.hasRecord && report.record.hasMotion)
    {
        report.motion.hasSendTime = true;
        report.motion.sendTime = report.record.sendTime;
        report.motion.velocity = report.record.velocity;
    }
    if (report.hasRecord && report.record.hasHits)
    {
        report.motion.hasRespawns = true;
        report.motion.respawns = report.record.respawns;
    }
    return report;
}

// Runs on the main thread.
void ApplyReport(GameObject* avatar, std::uint64_t sender, const ReceivedReport& report)
{
    NamedAvatar* named = dynamic_cast<NamedAvatar*>(avatar);
    if (named != nullptr)
    {
        named->TakeReport(report.motion, report.arrival);
    }
    else
    {
        avatar->SetPosition(report.motion.position, kCenterAnchor);
    }
    if (report.hasRecord)
    {
        Match::Get().TakeRemoteRecord(sender, report.record, report.arrival, MatchClock::Now());
    }
}

void HandlePlayerPosition(const Packet& packet, LogsManager* logs)
{
    const PacketBody& body = packet.GetBody();
    // Overtaken on the way, or a copy: the avatar is already further on.
    if (!ClientReportOrder().Take(body.playerUUID, packet.GetHeader().messageNumber))
    {
        return;
    }
    WriteEvent(logs, "NetworkingComponentServer(): Player position received.", false,
               !ProgramSettings::Get().quiet);
    const ReceivedReport report = DecodeReport(packet);
    const std::uint64_t sender = body.playerUUID;
    auto& entities = NetworkingComponentClient::remotePlayers[body.playerUUID];
    const auto known = entities.find(body.entityID);
    if (known != entities.end())
    {
        GameObject* avatar = known->second;
        GameManager::GetInstance()->PostToMainThread([avatar, sender, report]
                                                     { ApplyReport(avatar, sender, report); });
        return;
    }
    // A player has one avatar: another entity id means the server welcomed
    // it anew and its greeting was lost on the way.
    DestroyAvatars(entities);
    entities.clear();
    // A player first seen moving appears where it says it is, not on the
    // spawn point, where an idle player would otherwise stay for ever.
    const std::string name = NameOf(body.playerUUID);
    GameObject* avatar = CreateAvatar(report.motion.position, name, body.playerUUID);
    if (avatar != nullptr)
    {
        entities[body.entityID] = avatar;
        GameManager::GetInstance()->PostToMainThread(
            [avatar, sender, report, name]
            {
                Match::Get().SetPresent(sender, name, true);
                ApplyReport(avatar, sender, report);
            });
    }
    else if (entities.empty())
    {
        NetworkingComponentClient::remotePlayers.erase(body.playerUUID);
    }
}
} // namespace

void HandleClientPacket(const Packet& packet, LogsManager* logs)
{
    WriteWaitingLines(logs);
    switch (packet.GetHeader().messageType)
    {
    case MessageType::Hello:
        HandleHello(packet, logs);
        break;
    case MessageType::Welcome:
        HandleWelcome(packet, logs);
        break;
    case MessageType::Disconnect:
        HandleDisconnect(packet, logs);
        break;
    case MessageType::PlayerPosition:
        HandlePlayerPosition(packet, logs);
        break;
    default:
        break;
    }
}

void HandleOwnReport(const Packet& packet)
{
    ReportExtension record;
    if (ReportExtension::ReadFrom(packet, record) == RecordReader::Result::Read && record.hasLink)
    {
        LinkQuality::Get().Echoed(record.linkCounter, Platform::GetMilliseconds());
    }
}

void HandleClientIdle(LogsManager* logs)
{
    WriteWaitingLines(logs);
}

void ForgetPlayers()
{
    ClientReportOrder().Restart();
    RemoteNames().clear();
    for (const auto& player : NetworkingComponentClient::remotePlayers)
    {
        DestroyAvatars(player.second);
    }
    NetworkingComponentClient::remotePlayers.clear();
    // After every task the old receive thread posted, which would otherwise
    // bring back a player of the old match.
    GameManager::GetInstance()->PostToMainThread([] { Match::Get().Reset(); });
}

void ForgetMatch()
{
    newSessionExpected.store(false);
    ForgetPlayers();
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities.clear();
    }
    NetworkingComponentClient::sessionToken.store(0);
    LinkQuality::Get().Reset();
    GameManager::GetInstance()->PostToMainThread(
        []
        {
            Arena::Get().Remove();
            Player* player = dynamic_cast<Player*>(GameManager::GetInstance()->GetPlayer());
            if (player != nullptr)
            {
                player->Respawn();
            }
        });
}

void FillPlayerReport(Packet& packet)
{
    Match::Get().FillReport(packet, Platform::GetMilliseconds());
}

bool WelcomedAsSpectator()
{
    return welcomedAsSpectator.load();
}

void ExpectNewSession()
{
    newSessionExpected.store(true);
}

ReportOrder& ClientReportOrder()
{
    static ReportOrder order;
    return order;
}
