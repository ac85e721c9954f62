#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"

#include <cstdint>
#include <string>
#include <vector>

// One Server that answered a server info request.
struct FoundGame
{
    std::string title;
    // Where it answered from: the address and port a client greets.
    std::string host;
    int port = 0;
    std::uint32_t players = 0;
    std::uint32_t maxClients = 0;
    // From the request to its first answer.
    std::uint32_t pingMilliseconds = 0;
    std::string version;

    // TITLE, HOST:PORT, PLAYERS/MAX and PING ms, tab-separated.
    std::string Line() const;
};

// Looks for Servers: sends a server info request, twice, either to the
// broadcast address of every network this machine is on and to
// 255.255.255.255 on the game's ports 15000 to 15009, or to one Server, and
// collects the answers for a while. Only ever asked to: nothing here runs by
// itself. Driven by one thread (the main thread in the game, the program's
// thread for --list), a few milliseconds at a time.
class GameFinder
{
public:
    static constexpr int kFirstPort = 15000;
    static constexpr int kLastPort = 15009;
    static constexpr std::uint32_t kRoundGapMilliseconds = 200;
    static constexpr std::uint32_t kDefaultWaitMilliseconds = 1000;

    GameFinder();
    ~GameFinder();
    GameFinder(const GameFinder&) = delete;
    GameFinder& operator=(const GameFinder&) = delete;

    // Starts a search of the networks (server 0) or of the one Server at the
    // dotted address and port, forgetting any earlier one; answers are taken
    // for waitMilliseconds after the first request. False when no socket
    // could be had.
    bool Start(std::uint32_t now, std::uint32_t waitMilliseconds = kDefaultWaitMilliseconds,
               const std::string& server = "", int port = 0);
    // Sends the second round when it is due and takes the answers that came,
    // waiting up to waitMilliseconds (0 for none) for the first of them.
    void Poll(std::uint32_t now, int waitMilliseconds = 0);
    bool IsSearching(std::uint32_t now) const;
    bool HasSearched() const { return started; }

    // One per address and port, fastest first.
    std::vector<FoundGame> Games() const;

private:
    struct Round
    {
        std::uint64_t nonce = 0;
        std::uint32_t sentAt = 0;
    };

    void SendRound(std::uint32_t now);
    void Take(const unsigned char* bytes, int length, const Platform::SocketAddress& from,
              std::uint32_t now);

    Platform::SocketHandle socket = Platform::kNoSocket;
    bool socketsStarted = false;
    bool started = false;
    std::vector<Platform::SocketAddress> destinations;
    std::vector<Round> rounds;
    std::uint32_t startedAt = 0;
    std::uint32_t waitMilliseconds = kDefaultWaitMilliseconds;
    std::vector<FoundGame> games;
};
