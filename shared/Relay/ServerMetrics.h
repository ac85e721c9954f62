#pragma once

#include "Platform/PlatformSocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// What the server tells an operator about itself: counters and one histogram
// that the receive thread bumps as it works and any other thread reads when
// asked, without a lock between them. Each value has one writer, the receive
// thread (the socket alone is set by the thread that binds it), so a bump is
// a plain load and store: relaxed atomics, no locked instruction on the relay
// path. A reader sees each value as recent, not all of them at one instant.
class ServerMetrics
{
public:
    // The kinds of datagram received, by message type; a datagram whose
    // checksum fails, or whose type is unknown, is Other.
    enum class Datagram
    {
        Hello,
        Welcome,
        Disconnect,
        Position,
        Other,
    };
    static constexpr int kDatagramKinds = 5;

    // Why a datagram was refused.
    enum class Refusal
    {
        Checksum,    // its checksum failed
        Spoofed,     // its sender is not the client it names
        TableFull,   // a greeting with no room left
        IPLimit,     // a greeting beyond its IP's share or new ids
        Stale,       // a report not newer than the last one relayed
        InfoRequest, // a server info request that is not well-formed
        InfoRate,    // a server info request beyond the answers' limits
    };
    static constexpr int kRefusalKinds = 7;

    enum class ClientChange
    {
        Moved,       // followed to a new address
        TimedOut,    // silent past the timeout
        Unreachable, // its port closed, and it did not come back in time
    };
    static constexpr int kClientChangeKinds = 3;

    // Upper bounds of the relay time's buckets, in microseconds; one more
    // bucket, without a bound, takes the rest.
    static constexpr int kRelayBuckets = 10;
    static constexpr std::uint32_t kRelayBucketMicroseconds[kRelayBuckets] = {
        50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000};

    // Every value at about one moment; the histogram's counts are per bucket,
    // not cumulative, and their sum is the number of relays observed.
    struct Snapshot
    {
        std::uint64_t players = 0;
        std::uint64_t playersMax = 0;
        std::uint64_t spectators = 0;
        std::uint64_t received[kDatagramKinds] = {};
        std::uint64_t bytesReceived = 0;
        std::uint64_t sent = 0;
        std::uint64_t bytesSent = 0;
        std::uint64_t refused[kRefusalKinds] = {};
        std::uint64_t clientChanges[kClientChangeKinds] = {};
        std::uint64_t relayBuckets[kRelayBuckets + 1] = {};
        std::uint64_t relayNanoseconds = 0;
        // Datagrams the system dropped at the server's socket, where the
        // system tells it.
        bool hasSocketDrops = false;
        std::uint64_t socketDrops = 0;
    };

    // Receive thread only.
    void CountReceived(Datagram kind, std::size_t bytes);
    void CountSent(std::uint64_t datagrams, std::uint64_t bytes);
    void CountRefused(Refusal reason);
    void CountClientChange(ClientChange change);
    void SetPlayers(std::size_t players);
    void SetSpectators(std::size_t spectators);
    // From the end of the receive that brought a report to the hand-off of
    // its last copy.
    void ObserveRelay(std::uint64_t nanoseconds);

    // Before the receive thread starts.
    void SetPlayersMax(std::size_t players);
    // The socket whose drops Read asks the system for; kNoSocket for none.
    // Set once it is bound, cleared before it is closed.
    void WatchSocket(Platform::SocketHandle socket);

    // Any thread.
    Snapshot Read() const;

private:
    using Counter = std::atomic<std::uint64_t>;
    static void Add(Counter& counter, std::uint64_t amount)
    {
        counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }

    Counter players{0};
    Counter playersMax{0};
    Counter spectators{0};
    Counter received[kDatagramKinds] = {};
    Counter bytesReceived{0};
    Counter sent{0};
    Counter bytesSent{0};
    Counter refused[kRefusalKinds] = {};
    Counter clientChanges[kClientChangeKinds] = {};
    Counter relayBuckets[kRelayBuckets + 1] = {};
    Counter relayNanoseconds{0};
    std::atomic<Platform::SocketHandle> socket{Platform::kNoSocket};
};
