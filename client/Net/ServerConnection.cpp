#include "Net/ServerConnection.h"

#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "Managers/GameManager.h"
#include "Match/LinkQuality.h"
#include "Match/Match.h"
#include "Net/ClientPacketHandler.h"
#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "Platform/PlatformClock.h"
#include "Util/ProgramSettings.h"

ServerConnection::~ServerConnection()
{
    Close();
}

bool ServerConnection::Open(std::uint64_t clientID, const std::string& serverAddress,
                            int serverPort, std::uint32_t now)
{
    if (isOnline)
    {
        return true;
    }
    address = serverAddress;
    port = serverPort;
    if (!component.Init(clientID, NetworkProtocol::UDP) ||
        !component.Setup(address.c_str(), serverPort))
    {
        return false;
    }
    component.SetLongLived(true);
    isOnline = true;
    // A quiet client reports its moves through this socket too: no socket
    // and no socket lines per move, and the server sees one address.
    if (ProgramSettings::Get().quiet)
    {
        NetworkingComponentClient::positionReporter = &component;
    }
    // Counted from before the receive thread starts: a Welcome it takes at
    // once would otherwise be counted in and never noticed.
    heardSeen = component.GetHeardCount();
    welcomesSeen = component.GetWelcomeCount();
    // Sent before the receive thread starts: the answers wait in the
    // socket's queue until it reads them.
    Greet(now);
    component.StartReceiving();
    lastHeard = now;
    return true;
}

void ServerConnection::Tick(std::uint32_t now)
{
    if (!isOnline)
    {
        return;
    }
    const std::uint32_t heard = component.GetHeardCount();
    if (heard != heardSeen)
    {
        heardSeen = heard;
        lastHeard = now;
        isSilent = false;
    }
    // Once per silence: at start with no server there, or when it stops.
    if (!isSilent && now - lastHeard >= kSilenceLimit)
    {
        isSilent = true;
        Match::Get().WriteEvent("ServerConnection(Status): No answer from " + ServerText() + ".");
    }
    const std::uint32_t welcomes = component.GetWelcomeCount();
    if (welcomes != welcomesSeen && spectating)
    {
        welcomesSeen = welcomes;
        lastHeard = now;
        if (!WelcomedAsSpectator())
        {
            isRefusedAsSpectator = true;
            return;
        }
        if (!isWelcomed)
        {
            isWelcomed = true;
            // With the token now: this proves to the server that its answers
            // reach this client, and it sends the players' greetings.
            Greet(now);
        }
        return;
    }
    if (welcomes != welcomesSeen)
    {
        welcomesSeen = welcomes;
        lastHeard = now;
        if (!isWelcomed)
        {
            isWelcomed = true;
            // From the greeting's socket: this proves to the server that its
            // answers reach this client, and it sends the others' greetings.
            ReportPlayer(now);
        }
        return;
    }
    // Unsigned differences: right across the clock's wrap-around.
    if (isWelcomed && now - lastHeard >= kSilenceLimit)
    {
        // The server went away, perhaps to start again with an empty table.
        isWelcomed = false;
        ExpectNewSession();
        Greet(now);
        return;
    }
    if (spectating)
    {
        if (now - lastGreeting >= (isWelcomed ? kKeepAliveInterval : kGreetingInterval))
        {
            Greet(now);
        }
        return;
    }
    // While the player fires, after a hit and when it stops, the others
    // need every frame's report, moving or not.
    const bool wantsFrameReport = Match::Get().WantsFrameReport(now);
    if (isWelcomed && (now - lastReport >= kReportInterval || wantsFrameReport))
    {
        ReportPlayer(now);
    }
    if (!isWelcomed && now - lastGreeting >= kGreetingInterval)
    {
        Greet(now);
    }
}

std::string ServerConnection::ServerText() const
{
    return address + ":" + std::to_string(port);
}

std::vector<std::string> ServerConnection::StatusLines() const
{
    if (!isOnline)
    {
        return {"Offline: no socket towards " + ServerText() +
                ". Press M for the connection menu."};
    }
    if (isSilent)
    {
        return {"No answer from " + ServerText() +
                ". Is a Server running there? Press M for the connection menu."};
    }
    if (!isWelcomed)
    {
        return {"Connecting to " + ServerText() + "..."};
    }
    if (spectating)
    {
        // No report of its own comes back: there is no ping to tell.
        return {"Watching " + ServerText(),
                "Players " + std::to_string(Match::Get().PresentCount())};
    }
    const std::uint16_t ping = LinkQuality::Get().Ping(Platform::GetMilliseconds());
    return {"Server " + ServerText(),
            "Ping " +
                (ping == LinkQuality::kUnknown ? std::string("?") : std::to_string(ping) + " ms"),
            "Players " + std::to_string(Match::Get().PresentCount() + 1)};
}

void ServerConnection::Close()
{
    if (!isOnline)
    {
        return;
    }
    isOnline = false;
    isWelcomed = false;
    if (NetworkingComponentClient::positionReporter == &component)
    {
        NetworkingComponentClient::positionReporter = nullptr;
    }
    Packet goodbye;
    goodbye.Init(0, MessageType::Disconnect, "disconnect", 0);
    goodbye.GetBody().playerUUID = NetworkingComponentClient::clientID.load();
    component.Send(goodbye);
    component.StopReceiving();
}

void ServerConnection::Greet(std::uint32_t now)
{
    Packet hello;
    hello.Init(0, MessageType::Hello, PlayerName::ToGreeting(name).c_str(), 0);
    if (spectating)
    {
        SpectatorSection section;
        section.hasCamera = true;
        section.camera = camera;
        section.WriteTo(hello);
        // A player's greeting goes without it; a spectator's proves with it
        // that the Welcome reached it.
        const std::uint64_t token = NetworkingComponentClient::sessionToken.load();
        if (token != 0)
        {
            SessionToken carried;
            carried.value = token;
            carried.flags = SessionToken::kFromLongLivedSocket;
            carried.WriteTo(hello);
        }
    }
    component.Send(hello);
    lastGreeting = now;
}

void ServerConnection::ReportPlayer(std::uint32_t now)
{
    lastReport = now;
    GameObject* player = GameManager::GetInstance()->GetPlayer();
    if (player != nullptr)
    {
        component.SendPlayerPosition(player->GetPosition(kCenterAnchor), player);
    }
}
