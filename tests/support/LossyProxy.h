#pragma once

#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// A bad network on loopback, between clients and a server: datagrams are
// dropped, duplicated, delayed and reordered at set rates, each way.
//
// Clients send to Address(); the proxy sends on to the server from one
// socket of its own per client id (the header's clientID), so that the
// server sees one steady address per client even when a client sends each
// report from a new socket. What the server sends to that socket goes to
// the client's downstream address: the one its latest Hello came from, or,
// before any Hello, the latest one that used its id. A client program run
// in the test's process reaches it the same way, by being pointed at
// Address() instead of at the server.
//
// Faults are drawn from a generator seeded by the settings, the same number
// of draws for every datagram of a direction, so a seed gives the same fate
// to the n-th datagram of each direction; only the interleaving of threads
// varies between runs.
class LossyProxy
{
public:
    enum class Direction
    {
        ToServer,
        ToClient,
    };

    // What happens to the datagrams of one direction; rates are chances per
    // datagram, from 0 to 1.
    struct Faults
    {
        double loss = 0.0;
        // A second copy, with a delay of its own.
        double duplicate = 0.0;
        // Held back a further longest delay (at least kReorderHoldMilliseconds),
        // so that what follows soon passes it.
        double reorder = 0.0;
        int minDelayMilliseconds = 0;
        int maxDelayMilliseconds = 0;
    };

    struct Settings
    {
        Faults toServer;
        Faults toClient;
        std::uint32_t seed = 1;
    };

    // Named fault profiles, so that every test and benchmark that speaks of
    // a bad network means the same one.
    enum class Profile
    {
        // Nothing lost, duplicated or late: the proxy alone.
        Clean,
        // A fifth of the datagrams lost, a tenth duplicated, every one
        // delayed up to 50 ms and a tenth held back longer.
        BadNetwork,
    };
    static Faults FaultsOf(Profile profile);
    // The profile's faults each way.
    static Settings BothWays(Profile profile, std::uint32_t seed = 1);
    // The profile's name, for a test's or a benchmark's output.
    static const char* NameOf(Profile profile);

    struct Counters
    {
        std::uint64_t received = 0;
        // Copies sent on, duplicates included.
        std::uint64_t forwarded = 0;
        std::uint64_t dropped = 0;
        std::uint64_t duplicated = 0;
        // Copies sent after a datagram of the same client and direction that
        // arrived later: what the receiver sees out of order.
        std::uint64_t reordered = 0;
        // Too short to name a client, or no socket could be opened for it.
        std::uint64_t unroutable = 0;
    };

    // Sees each datagram as it arrives, before any fault: what a client or
    // the server really sent. The id is the client's the datagram is from or
    // for. Called on the proxy's thread.
    using Tap = std::function<void(Direction direction, std::uint64_t clientID,
                                   const unsigned char* data, int length)>;

    static constexpr int kReorderHoldMilliseconds = 20;

    explicit LossyProxy(const Settings& settings);
    ~LossyProxy();
    LossyProxy(const LossyProxy&) = delete;
    LossyProxy& operator=(const LossyProxy&) = delete;

    // Binds a loopback port of its own and forwards to server until Stop.
    // False when it could not bind or start its thread, or runs already.
    bool Start(const Platform::SocketAddress& server, Tap tap = nullptr);
    // Ends the thread and closes every socket; what is still held back is
    // lost. Returns at once when not running.
    void Stop();

    // What becomes of a client's old socket towards the server when it
    // gets a new one.
    enum class OldUpstream
    {
        // Closed: what the server still sends there meets a closed port,
        // which the system reports to it.
        Closed,
        // Kept open and never read again until Stop: what the server still
        // sends there vanishes, as at a NAT that forgot the mapping.
        Silent,
    };

    // Gives the client a new socket towards the server, on a new loopback
    // port: what a NAT does when it renews a mapping. From then on the
    // server hears the client, and answers it, at the new port. Done on the
    // proxy's thread; returns the new port once done, 0 when the proxy does
    // not run, knows no such client or could open no socket.
    std::uint16_t SwitchUpstream(std::uint64_t clientID, OldUpstream old);

    const Platform::SocketAddress& Address() const { return local; }
    std::uint16_t Port() const;
    Counters Count(Direction direction) const;
    // The counters of both directions on one line, for a test's output.
    std::string Summary() const;

private:
    using Clock = std::chrono::steady_clock;

    // A client as the proxy knows it. Owned by the proxy's thread.
    struct Client
    {
        Platform::SocketHandle upstream = Platform::kNoSocket;
        Platform::SocketAddress downstream{};
        bool greeted = false;
        // Per direction: datagrams arrived so far, and the latest arrival
        // already sent on.
        std::uint64_t arrivals[2] = {0, 0};
        std::uint64_t latestSent[2] = {0, 0};
    };

    // A copy waiting for its time. Owned by the proxy's thread.
    struct Held
    {
        Direction direction = Direction::ToServer;
        std::uint64_t clientID = 0;
        std::uint64_t arrival = 0;
        std::vector<unsigned char> bytes;
    };

    static void Run(void* self);
    void Loop();
    int WaitMilliseconds(Clock::time_point now) const;
    void ReceiveFromClients();
    void ReceiveFromServer(std::uint64_t clientID, Client& client);
    Client* FindOrAdd(std::uint64_t clientID, const Platform::SocketAddress& from, bool isHello);
    void Take(Direction direction, std::uint64_t clientID, Client& client, int length);
    void SendDue(Clock::time_point now);
    double Draw(Direction direction);
    void Tally(Direction direction, std::uint64_t Counters::*counter);
    void CloseAll();
    void SwitchIfAsked();

    const Settings settings;
    Platform::SocketAddress server{};
    Platform::SocketAddress local{};
    Tap tap;
    Platform::ThreadHandle thread = nullptr;
    std::atomic<bool> stopping{false};

    // Set by Start before the thread runs, then the thread's alone until Stop
    // has joined it.
    Platform::SocketHandle downstream = Platform::kNoSocket;
    std::map<std::uint64_t, Client> clients;
    // Old sockets switched away from silently, closed at Stop.
    std::vector<Platform::SocketHandle> silenced;
    // By due time; copies due at the same time leave in the order they came.
    std::multimap<Clock::time_point, Held> held;
    std::mt19937 generators[2];
    std::vector<unsigned char> buffer;

    // SwitchUpstream's request to the proxy's thread, one at a time.
    std::mutex switchMutex;
    std::condition_variable switchDone;
    std::uint64_t switchClient = 0;              // guarded by switchMutex
    bool switchAsked = false;                    // guarded by switchMutex
    OldUpstream switchOld = OldUpstream::Closed; // guarded by switchMutex
    std::uint16_t switchedPort = 0;              // guarded by switchMutex

    mutable std::mutex countersMutex;
    Counters counters[2]; // guarded by countersMutex
};
