/*
 * Keeps the server's counters in separate atomics and copies them into a Snapshot on request. The
 * Count and Observe methods go through Add, whose load and store are two steps, so a second
 * writing thread would lose counts; the Set methods overwrite. Read takes the values one after
 * another, so totals that belong together may differ by work done meanwhile.
 */
#include "Relay/ServerMetrics.h"

namespace
{
std::uint64_t Value(const std::atomic<std::uint64_t>& counter)
{
    return counter.load(std::memory_order_relaxed);
}
} // namespace

void ServerMetrics::CountReceived(Datagram kind, std::size_t bytes)
{
    // The enumerator is the array index, so a new kind needs kDatagramKinds raised with it.
    Add(received[static_cast<int>(kind)], 1);
    Add(bytesReceived, bytes);
}

void ServerMetrics::CountSent(std::uint64_t datagrams, std::uint64_t bytes)
{
    Add(sent, datagrams);
    Add(bytesSent, bytes);
}

void ServerMetrics::CountRefused(Refusal reason)
{
    Add(refused[static_cast<int>(reason)], 1);
}

void ServerMetrics::CountClientChange(ClientChange change)
{
    Add(clientChanges[static_cast<int>(change)], 1);
}

void ServerMetrics::SetPlayers(std::size_t count)
{
    players.store(count, std::memory_order_relaxed);
}

void ServerMetrics::SetSpectators(std::size_t count)
{
    spectators.store(count, std::memory_order_relaxed);
}

void ServerMetrics::SetPlayersMax(std::size_t count)
{
    playersMax.store(count, std::memory_order_relaxed);
}

void ServerMetrics::ObserveRelay(std::uint64_t nanoseconds)
{
    // Exactly 100000 ns stops at the 100 microsecond bound, index 1, and 100001 ns goes on to
    // index 2. Past the last bound the loop ends at kRelayBuckets, the extra slot.
    int bucket = 0;
    // A bound holds what equals it, as Prometheus' "le" says.
    while (bucket < kRelayBuckets &&
           nanoseconds > std::uint64_t{kRelayBucketMicroseconds[bucket]} * 1000)
    {
        ++bucket;
    }
    Add(relayBuckets[bucket], 1);
    Add(relayNanoseconds, nanoseconds);
}

void ServerMetrics::WatchSocket(Platform::SocketHandle handle)
{
    socket.store(handle);
}

ServerMetrics::Snapshot ServerMetrics::Read() const
{
    Snapshot snapshot;
    snapshot.players = Value(players);
    snapshot.playersMax = Value(playersMax);
    snapshot.spectators = Value(spectators);
    for (int kind = 0; kind < kDatagramKinds; ++kind)
    {
        snapshot.received[kind] = Value(received[kind]);
    }
    snapshot.bytesReceived = Value(bytesReceived);
    snapshot.sent = Value(sent);
    snapshot.bytesSent = Value(bytesSent);
    for (int reason = 0; reason < kRefusalKinds; ++reason)
    {
        snapshot.refused[reason] = Value(refused[reason]);
    }
    for (int change = 0; change < kClientChangeKinds; ++change)
    {
        snapshot.clientChanges[change] = Value(clientChanges[change]);
    }
    for (int bucket = 0; bucket <= kRelayBuckets; ++bucket)
    {
        snapshot.relayBuckets[bucket] = Value(relayBuckets[bucket]);
    }
    snapshot.relayNanoseconds = Value(relayNanoseconds);
    // Loaded once, so the handle tested is the one queried even if WatchSocket changes it in
    // between.
    const Platform::SocketHandle watched = socket.load();
    snapshot.hasSocketDrops =
        watched != Platform::kNoSocket && Platform::SocketDropCount(watched, &snapshot.socketDrops);
    return snapshot;
}
