/*
 * Relays UDP datagrams between clients and one server while losing, duplicating, delaying and
 * reordering them by seeded chance. Clients send to one downstream socket; each client ID gets its
 * own upstream socket, so the server sees every client at a separate port. One thread does the
 * relaying: it receives a datagram, draws its fate, holds the surviving copies by due time and
 * sends them when due. The client table and held copies belong to that thread while it runs, so
 * other threads reach it only through the switch request and the locked counters.
 */
#include "LossyProxy.h"

#include "Net/MessageType.h"
#include "Net/Packet.h"
#include "UdpTestSocket.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace
{
// The header ends here; a shorter datagram names no client.
constexpr int kHeaderEnd = 32;
// Bound on how long Stop waits for the thread to notice.
constexpr int kWakeMilliseconds = 10;
// Bound on how long SwitchUpstream waits for the thread, which wakes at least
// every kWakeMilliseconds.
constexpr int kSwitchWaitMilliseconds = 5000;
// Any datagram UDP can carry passes unchanged.
constexpr std::size_t kLargestDatagram = 65536;

// Selects the slot of a direction in each per-direction array: generators, counters, arrival
// numbers and latest sent numbers.
std::size_t Index(LossyProxy::Direction direction)
{
    return direction == LossyProxy::Direction::ToServer ? 0 : 1;
}
} // namespace

LossyProxy::Faults LossyProxy::FaultsOf(Profile profile)
{
    Faults faults;
    if (profile == Profile::BadNetwork)
    {
        faults.loss = 0.2;
        faults.duplicate = 0.1;
        faults.reorder = 0.1;
        faults.maxDelayMilliseconds = 50;
    }
    return faults;
}

LossyProxy::Settings LossyProxy::BothWays(Profile profile, std::uint32_t seed)
{
    Settings settings;
    settings.toServer = FaultsOf(profile);
    settings.toClient = FaultsOf(profile);
    settings.seed = seed;
    return settings;
}

const char* LossyProxy::NameOf(Profile profile)
{
    return profile == Profile::BadNetwork ? "bad network" : "clean";
}

// Each direction has its own generator, seeded one apart, so the amount of traffic one way does
// not shift the draws made for the other.
LossyProxy::LossyProxy(const Settings& settings)
    : settings(settings), generators{std::mt19937(settings.seed), std::mt19937(settings.seed + 1)}
{
}

LossyProxy::~LossyProxy()
{
    Stop();
}

// Fails if the proxy is already running. All that the thread reads is set before the thread
// starts, and each failure after SocketStartup goes through CloseAll, which holds the matching
// cleanup.
bool LossyProxy::Start(const Platform::SocketAddress& serverAddress, Tap observer)
{
    if (thread != nullptr)
    {
        return false;
    }
    Platform::SocketStartup();
    downstream = Platform::SocketOpen(Platform::SocketKind::Datagram);
    if (downstream == Platform::kNoSocket ||
        !Platform::SocketBind(downstream, LoopbackAddress(0)) ||
        !Platform::SocketLocalAddress(downstream, &local))
    {
        CloseAll();
        return false;
    }
    server = serverAddress;
    tap = std::move(observer);
    buffer.assign(kLargestDatagram, 0);
    stopping = false;
    thread = Platform::StartThread(&LossyProxy::Run, this);
    if (thread == nullptr)
    {
        CloseAll();
        return false;
    }
    return true;
}

void LossyProxy::Stop()
{
    if (thread == nullptr)
    {
        return;
    }
    // The thread must be joined before anything is closed, because it uses the sockets and tables
    // without a lock. Clearing the pointer makes a second Stop, such as the destructor's, do
    // nothing.
    stopping = true;
    Platform::JoinThread(thread);
    thread = nullptr;
    CloseAll();
}

// Runs only when no relay thread exists: after a failed Start or after the join. Copies still held
// are discarded, not sent.
void LossyProxy::CloseAll()
{
    for (auto& [id, client] : clients)
    {
        (void)id;
        Platform::SocketClose(client.upstream);
    }
    clients.clear();
    for (const Platform::SocketHandle socket : silenced)
    {
        Platform::SocketClose(socket);
    }
    silenced.clear();
    held.clear();
    if (downstream != Platform::kNoSocket)
    {
        Platform::SocketClose(downstream);
        downstream = Platform::kNoSocket;
    }
    Platform::SocketCleanup();
}

// Hands a request to the relay thread and waits for its answer: the new upstream port, or 0 if
// there is no thread, no such client, no socket, or no answer in time. The first wait lets an
// earlier request finish, so that its fields are not overwritten.
std::uint16_t LossyProxy::SwitchUpstream(std::uint64_t clientID, OldUpstream old)
{
    std::unique_lock<std::mutex> lock(switchMutex);
    const auto waitLimit = std::chrono::milliseconds(kSwitchWaitMilliseconds);
    if (thread == nullptr || !switchDone.wait_for(lock, waitLimit, [this] { return !switchAsked; }))
    {
        return 0;
    }
    switchClient = clientID;
    switchOld = old;
    switchedPort = 0;
    switchAsked = true;
    if (!switchDone.wait_for(lock, waitLimit, [this] { return !switchAsked; }))
    {
        // Left for the thread to do or to drop at Stop; the caller is told
        // it did not happen in time.
        return 0;
    }
    return switchedPort;
}

// Runs on the relay thread. The lock is held to the end, so a waiting caller that sees switchAsked
// cleared also sees the final switchedPort.
void LossyProxy::SwitchIfAsked()
{
    const std::lock_guard<std::mutex> lock(switchMutex);
    if (!switchAsked)
    {
        return;
    }
    switchAsked = false;
    const auto found = clients.find(switchClient);
    Platform::SocketHandle fresh = found == clients.end()
                                       ? Platform::kNoSocket
                                       : Platform::SocketOpen(Platform::SocketKind::Datagram);
    Platform::SocketAddress bound{};
    if (found == clients.end() || fresh == Platform::kNoSocket ||
        !Platform::SocketBind(fresh, LoopbackAddress(0)) ||
        !Platform::SocketLocalAddress(fresh, &bound))
    {
        Platform::SocketClose(fresh);
    }
    else
    {
        if (switchOld == OldUpstream::Silent)
        {
            // The old socket stays open and keeps its port, but is no longer among those waited
            // on, so whatever the server still sends there is never relayed.
            silenced.push_back(found->second.upstream);
        }
        else
        {
            Platform::SocketClose(found->second.upstream);
        }
        // Copies already held also leave through the new socket, since SendDue looks up the
        // client's upstream only when it sends.
        found->second.upstream = fresh;
        switchedPort = Platform::NetworkToHost16(bound.port);
    }
    switchDone.notify_all();
}

std::uint16_t LossyProxy::Port() const
{
    return Platform::NetworkToHost16(local.port);
}

LossyProxy::Counters LossyProxy::Count(Direction direction) const
{
    const std::lock_guard<std::mutex> lock(countersMutex);
    return counters[Index(direction)];
}

std::string LossyProxy::Summary() const
{
    std::ostringstream text;
    for (const Direction direction : {Direction::ToServer, Direction::ToClient})
    {
        // Each direction is copied under its own lock, so while the proxy runs the two halves may
        // come from slightly different moments.
        const Counters count = Count(direction);
        text << (direction == Direction::ToServer ? "to server: " : "; to clients: ") << "received "
             << count.received << ", forwarded " << count.forwarded << ", dropped " << count.dropped
             << ", duplicated " << count.duplicated << ", reordered " << count.reordered
             << ", unroutable " << count.unroutable;
    }
    return text.str();
}

void LossyProxy::Run(void* self)
{
    static_cast<LossyProxy*>(self)->Loop();
}

void LossyProxy::Loop()
{
    std::vector<Platform::SocketHandle> sockets;
    std::vector<std::uint64_t> owners;
    while (!stopping)
    {
        // Must come before the socket list is built: a switch can close an upstream socket, which
        // must not then be waited on.
        SwitchIfAsked();
        // The downstream socket first, then one upstream socket per client.
        sockets.assign(1, downstream);
        owners.assign(1, 0);
        for (const auto& [id, client] : clients)
        {
            sockets.push_back(client.upstream);
            owners.push_back(id);
        }
        const std::unique_ptr<bool[]> readable = std::make_unique<bool[]>(sockets.size());
        // The wait is bounded, so a stop or a switch request is noticed even when no traffic
        // arrives.
        const int ready = Platform::SocketWaitReadable(sockets.data(), readable.get(),
                                                       static_cast<int>(sockets.size()),
                                                       WaitMilliseconds(Clock::now()));
        if (ready < 0)
        {
            // A wait that failed fails again at once: pause, not spin.
            Platform::SleepMilliseconds(kWakeMilliseconds);
        }
        else if (ready > 0)
        {
            // The client found here exists, as nothing removes clients while the loop runs. One
            // datagram per socket is read each round; further ones make the next wait return at
            // once.
            for (std::size_t index = 1; index < sockets.size(); ++index)
            {
                if (readable[index])
                {
                    ReceiveFromServer(owners[index], clients.find(owners[index])->second);
                }
            }
            if (readable[0])
            {
                ReceiveFromClients();
            }
        }
        SendDue(Clock::now());
    }
}

// Time until the earliest held copy is due, at most kWakeMilliseconds. A copy due in 3.2 ms gives
// 4, one due in 25 ms gives 10, and an overdue one gives 0.
int LossyProxy::WaitMilliseconds(Clock::time_point now) const
{
    if (held.empty())
    {
        return kWakeMilliseconds;
    }
    const auto untilDue = held.begin()->first - now;
    if (untilDue <= Clock::duration::zero())
    {
        return 0;
    }
    // Rounded up: waking a little early would only spin until the time.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(untilDue).count();
    return static_cast<int>(
        std::min<std::chrono::milliseconds::rep>(milliseconds, kWakeMilliseconds));
}

void LossyProxy::ReceiveFromClients()
{
    Platform::SocketAddress from{};
    const int length = Platform::SocketReceiveFrom(downstream, buffer.data(),
                                                   static_cast<int>(buffer.size()), &from);
    if (length < 0)
    {
        return;
    }
    // Too short to name a client, so it is counted and dropped here, without reaching the tap or
    // using up any draws.
    if (length < kHeaderEnd)
    {
        Tally(Direction::ToServer, &Counters::received);
        Tally(Direction::ToServer, &Counters::unroutable);
        return;
    }
    // Only the header is parsed, to learn the client and the message type; the bytes relayed later
    // come straight from the buffer.
    Packet header;
    header.CopyFrom(buffer.data(), kHeaderEnd);
    const std::uint64_t clientID = header.GetHeader().clientID;
    const bool isHello = header.GetHeader().messageType == MessageType::Hello;
    Client* client = FindOrAdd(clientID, from, isHello);
    if (client == nullptr)
    {
        // No upstream socket could be set up. Take counts the received datagrams that do have a
        // route, so each one is counted once.
        Tally(Direction::ToServer, &Counters::received);
        Tally(Direction::ToServer, &Counters::unroutable);
        return;
    }
    Take(Direction::ToServer, clientID, *client, length);
}

void LossyProxy::ReceiveFromServer(std::uint64_t clientID, Client& client)
{
    const int length = Platform::SocketReceiveFrom(client.upstream, buffer.data(),
                                                   static_cast<int>(buffer.size()), nullptr);
    if (length < 0)
    {
        return;
    }
    Take(Direction::ToClient, clientID, client, length);
}

// Finds the client or gives it an upstream socket, and keeps the address its replies go to. If a
// report comes from port 5001, then a Hello from 5000, then a report from 5002, replies go to 5001
// at first and to 5000 from the Hello on.
LossyProxy::Client* LossyProxy::FindOrAdd(std::uint64_t clientID,
                                          const Platform::SocketAddress& from, bool isHello)
{
    auto found = clients.find(clientID);
    if (found == clients.end())
    {
        Client added;
        added.upstream = Platform::SocketOpen(Platform::SocketKind::Datagram);
        if (added.upstream == Platform::kNoSocket ||
            !Platform::SocketBind(added.upstream, LoopbackAddress(0)))
        {
            Platform::SocketClose(added.upstream);
            return nullptr;
        }
        found = clients.emplace(clientID, added).first;
    }
    Client& client = found->second;
    // A client built to the rules sends each report from a new socket and
    // listens only on the one it greeted from: a report must not take the
    // replies away from it. A new Hello moves them, as after a restart.
    if (isHello || !client.greeted)
    {
        client.downstream = from;
    }
    client.greeted = client.greeted || isHello;
    return &client;
}

void LossyProxy::Take(Direction direction, std::uint64_t clientID, Client& client, int length)
{
    const std::size_t way = Index(direction);
    const std::uint64_t arrival = ++client.arrivals[way];
    Tally(direction, &Counters::received);
    // The observer sees each routed datagram once, before its fate is drawn, so also those that
    // are then lost.
    if (tap)
    {
        tap(direction, clientID, buffer.data(), length);
    }

    // Every draw is made whatever the outcome, so that the fate of the n-th
    // datagram depends on the seed alone.
    const Faults& faults = direction == Direction::ToServer ? settings.toServer : settings.toClient;
    // A draw lies in [0, 1), so a rate of 0 never strikes and a rate of 1 always does.
    const bool lost = Draw(direction) < faults.loss;
    const bool duplicated = Draw(direction) < faults.duplicate;
    const bool reordered = Draw(direction) < faults.reorder;
    const auto delay = [&]
    {
        // With delays from 0 to 50 the spread is 50, and a draw of 0.5 gives 0.5 * 51 = 25.5, cut
        // to 25. The + 1 makes the maximum reachable; a maximum below the minimum counts as no
        // spread.
        const int spread = std::max(0, faults.maxDelayMilliseconds - faults.minDelayMilliseconds);
        return std::chrono::milliseconds(faults.minDelayMilliseconds +
                                         static_cast<int>(Draw(direction) * (spread + 1)));
    };
    const std::chrono::milliseconds firstDelay = delay();
    const std::chrono::milliseconds secondDelay = delay();
    if (lost)
    {
        Tally(direction, &Counters::dropped);
        return;
    }

    const Clock::time_point now = Clock::now();
    // At least the longest normal delay is added, to give datagrams that arrive soon afterwards
    // time to overtake this one. A duplicate is not held back.
    const std::chrono::milliseconds holdBack(
        reordered ? std::max(faults.maxDelayMilliseconds, kReorderHoldMilliseconds) : 0);
    // The bytes are copied because the next receive reuses the buffer. The duplicate below is
    // stored first, as the original is moved away last.
    Held copy{direction, clientID, arrival,
              std::vector<unsigned char>(buffer.data(), buffer.data() + length)};
    if (duplicated)
    {
        Tally(direction, &Counters::duplicated);
        held.emplace(now + secondDelay, copy);
    }
    held.emplace(now + firstDelay + holdBack, std::move(copy));
}

void LossyProxy::SendDue(Clock::time_point now)
{
    while (!held.empty() && held.begin()->first <= now)
    {
        const Held copy = std::move(held.begin()->second);
        held.erase(held.begin());
        const auto found = clients.find(copy.clientID);
        if (found == clients.end())
        {
            continue;
        }
        Client& client = found->second;
        const bool toServer = copy.direction == Direction::ToServer;
        const int length = static_cast<int>(copy.bytes.size());
        const int sent =
            toServer
                ? Platform::SocketSendTo(client.upstream, copy.bytes.data(), length, server)
                : Platform::SocketSendTo(downstream, copy.bytes.data(), length, client.downstream);
        // A send that fails is neither retried nor counted as forwarded, and does not touch the
        // order tracking.
        if (sent != length)
        {
            continue;
        }
        Tally(copy.direction, &Counters::forwarded);
        std::uint64_t& latest = client.latestSent[Index(copy.direction)];
        // Counts overtaking that really happened, not the draws: if arrivals 1, 2, 3 leave as 2,
        // 3, 1, only the last is below the latest sent, so one is counted. A late duplicate can
        // count too.
        if (copy.arrival < latest)
        {
            Tally(copy.direction, &Counters::reordered);
        }
        latest = std::max(latest, copy.arrival);
    }
}

double LossyProxy::Draw(Direction direction)
{
    // Spelt out rather than left to a distribution, whose results the
    // standard lets differ between libraries.
    return static_cast<double>(generators[Index(direction)]()) / 4294967296.0;
}

// The caller names the counter by member pointer, so all increments share one lock with Count,
// which other threads may call meanwhile.
void LossyProxy::Tally(Direction direction, std::uint64_t Counters::*counter)
{
    const std::lock_guard<std::mutex> lock(countersMutex);
    ++(counters[Index(direction)].*counter);
}
