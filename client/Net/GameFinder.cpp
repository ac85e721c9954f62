/*
 * Searches for servers by sending request datagrams and matching what comes back to them by nonce.
 * Start opens the socket on first use, empties it, builds the destination list and sends the first
 * round. Poll sends the second one and hands each datagram to Take, which adds to the list that
 * Games copies and sorts. Poll does nothing until Start has succeeded once. IsSearching only tells
 * the time: Poll itself goes on taking answers after the wait is over.
 */
#include "Net/GameFinder.h"

#include "Net/NetworkingComponent.h"
#include "Net/ServerAddress.h"
#include "Net/ServerInfo.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformInterfaces.h"
#include "Platform/PlatformRandom.h"
#include "Util/MiscUtils.h"

#include <algorithm>

namespace
{
constexpr int kRounds = 2;
// All bits set reads the same in either byte order, so it can stand beside network-order addresses
// without conversion.
constexpr std::uint32_t kEveryNetwork = 0xFFFFFFFFu;

// The address must already be in network order, while the port is given in host order and
// converted here.
Platform::SocketAddress AddressOf(std::uint32_t address, int port)
{
    Platform::SocketAddress to{};
    to.family = Platform::kAddressFamilyIPv4;
    to.port = Platform::HostToNetwork16(static_cast<std::uint16_t>(port));
    to.address = address;
    return to;
}
} // namespace

std::string FoundGame::Line() const
{
    return title + "\t" + host + ":" + std::to_string(port) + "\t" + std::to_string(players) + "/" +
           std::to_string(maxClients) + "\t" + std::to_string(pingMilliseconds) + " ms";
}

GameFinder::GameFinder() = default;

GameFinder::~GameFinder()
{
    // The socket goes before the socket layer that it belongs to is shut down.
    if (socket != Platform::kNoSocket)
    {
        Platform::SocketClose(socket);
    }
    if (socketsStarted)
    {
        Platform::SocketCleanup();
    }
}

bool GameFinder::Start(std::uint32_t now, std::uint32_t wait, const std::string& server, int port)
{
    // Startup and opening are each tried again by the next Start if they failed. Once they
    // succeed, later searches reuse the same socket.
    if (!socketsStarted)
    {
        socketsStarted = Platform::SocketStartup() == 0;
    }
    if (socket == Platform::kNoSocket && socketsStarted)
    {
        socket = Platform::SocketOpen(Platform::SocketKind::Datagram);
        // Without it every broadcast is refused; a unicast search does not
        // need it.
        if (socket != Platform::kNoSocket)
        {
            Platform::SocketEnableBroadcast(socket);
        }
    }
    if (socket == Platform::kNoSocket)
    {
        return false;
    }
    // Answers to an earlier search still on their way are not this one's.
    unsigned char drain[Vorn::NetworkingComponent::kReceiveBufferSize];
    Platform::SocketAddress from{};
    bool readable = false;
    // With a wait of 0 the loop ends as soon as nothing is queued. An old answer that arrives
    // after it still fails in Take, because the nonces it could match are cleared below.
    while (Platform::SocketWaitReadable(&socket, &readable, 1, 0) > 0 &&
           Platform::SocketReceiveFrom(socket, drain, sizeof(drain), &from) >= 0)
    {
    }
    destinations.clear();
    if (!server.empty())
    {
        std::uint32_t address = 0;
        // Only dotted text gives a destination here: a host name has to be resolved before Start
        // is called.
        if (Platform::AddressTextToIPv4(server.c_str(), &address) == 1)
        {
            destinations.push_back(AddressOf(address, port));
        }
    }
    else
    {
        std::vector<std::uint32_t> broadcasts = Platform::InterfaceBroadcastAddresses();
        broadcasts.push_back(kEveryNetwork);
        for (const std::uint32_t address : broadcasts)
        {
            // Every address gets all ten ports: two networks plus the general broadcast make 3 x
            // 10 = 30 datagrams a round.
            for (int gamePort = kFirstPort; gamePort <= kLastPort; ++gamePort)
            {
                destinations.push_back(AddressOf(address, gamePort));
            }
        }
    }
    rounds.clear();
    games.clear();
    started = true;
    startedAt = now;
    waitMilliseconds = wait;
    SendRound(now);
    return true;
}

void GameFinder::SendRound(std::uint32_t now)
{
    Round round;
    // From the system's secure source: a guessed nonce would let a forged
    // answer pass for a Server's. (The game's own generator belongs to one
    // thread at a time, too.)
    if (!Platform::SecureRandomBytes(&round.nonce, sizeof(round.nonce)))
    {
        round.nonce = MiscUtils::GenerateRandomNumber();
    }
    // Each round keeps its own nonce and send time, so an answer is timed from the request it
    // belongs to.
    round.sentAt = now;
    rounds.push_back(round);
    Packet request;
    ServerInfo::MakeRequest(request, round.nonce);
    Vorn::NetworkingComponent::StampPacket(request, 0);
    for (const Platform::SocketAddress& to : destinations)
    {
        // A destination the system refuses (no route to it, say) is passed
        // over: the others may still answer.
        Platform::SocketSendTo(socket, request.Bytes(), Packet::kWireSize, to);
    }
}

void GameFinder::Poll(std::uint32_t now, int wait)
{
    if (!started || socket == Platform::kNoSocket)
    {
        return;
    }
    // SendRound has run by the time started is true, so back() has a round to read. With a first
    // round at 1000, the second goes out at the first Poll from 1200 on.
    if (rounds.size() < kRounds && now - rounds.back().sentAt >= kRoundGapMilliseconds)
    {
        SendRound(now);
    }
    unsigned char buffer[Vorn::NetworkingComponent::kReceiveBufferSize];
    bool readable = false;
    // The caller's wait holds until the first datagram is read; after that only what is already
    // queued is taken. A refused receive leaves the wait as it was.
    int waitNow = wait;
    while (Platform::SocketWaitReadable(&socket, &readable, 1, waitNow) > 0)
    {
        Platform::SocketAddress from{};
        const int length = Platform::SocketReceiveFrom(socket, buffer, sizeof(buffer), &from);
        if (length < 0)
        {
            // A port that answered with a refusal: nothing to take.
            continue;
        }
        // The clock is read anew because the wait may have made now stale, which would shorten the
        // ping. The times passed to Start and Poll must therefore come from this same clock.
        Take(buffer, length, from, Platform::GetMilliseconds());
        waitNow = 0;
    }
}

bool GameFinder::IsSearching(std::uint32_t now) const
{
    // The unsigned difference survives a wrap: from 0xFFFFFF00 to 0x00000100 is 512 ms.
    return started && now - startedAt < waitMilliseconds;
}

void GameFinder::Take(const unsigned char* bytes, int length, const Platform::SocketAddress& from,
                      std::uint32_t now)
{
    if (length != Packet::kWireSize)
    {
        return;
    }
    Packet packet;
    packet.CopyFrom(bytes, length);
    std::uint64_t checksum = 0;
    ServerInfo info;
    // The order matters: the header is looked at only once the checksum holds, and info is used
    // only after ReadAnswer has succeeded.
    if (!packet.VerifyChecksum(checksum) ||
        packet.GetHeader().messageType != MessageType::ServerInfo ||
        !ServerInfo::ReadAnswer(packet, info))
    {
        return;
    }
    const auto round =
        std::find_if(rounds.begin(), rounds.end(),
                     [&info](const Round& asked) { return asked.nonce == info.nonce; });
    if (round == rounds.end())
    {
        return;
    }
    const std::string host = ServerAddress::DottedText(from.address);
    const int port = Platform::NetworkToHost16(from.port);
    // A server may answer both rounds, or one round through several broadcasts. The first answer
    // stays, and so does its ping.
    for (const FoundGame& known : games)
    {
        if (known.host == host && known.port == port)
        {
            return;
        }
    }
    FoundGame game;
    game.title = info.title;
    game.host = host;
    game.port = port;
    game.players = info.players;
    game.maxClients = info.maxClients;
    // An answer at 1230 to the round sent at 1200 gives 30 ms, even if the search began at 1000.
    game.pingMilliseconds = now - round->sentAt;
    game.version = info.version;
    games.push_back(game);
}

std::vector<FoundGame> GameFinder::Games() const
{
    std::vector<FoundGame> sorted = games;
    // Sorting a copy leaves games in order of arrival, and the stable sort keeps that order
    // between equal pings.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FoundGame& a, const FoundGame& b)
                     { return a.pingMilliseconds < b.pingMilliseconds; });
    return sorted;
}
