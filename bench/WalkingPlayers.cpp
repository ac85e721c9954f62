#include "WalkingPlayers.h"

#include "DatagramBatch.h"
#include "Net/MessageType.h"
#include "Platform/PlatformThread.h"
#include "PlayerGreeting.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kTypeOffset = 24;
constexpr int kUuidOffset = 1040;
constexpr auto kGreetingsTimeout = std::chrono::seconds(60);
constexpr int kBatch = 32;
constexpr int kPollMilliseconds = 5;
// The players' two threads wake at most about this often while traffic
// flows, each time for whatever is due or has come: woken for every report
// and every copy, they would take the processor from the relay they measure
// (a copy's arrival is the system's stamp of when it reached the player's
// socket, so this pause does not lengthen the relay's latency; only the
// latency as the thread reads it, printed beside it).
constexpr auto kGatherPause = std::chrono::microseconds(500);
// A report whose slot passed longer ago than this is not sent: a player
// whose frame came late reports once, where it stands then, not the frames
// it missed. Otherwise a moment without the processor for the players'
// sending thread, which stands for all of them at once, would leave as a
// burst of every player's missed reports, a load no real players make.
constexpr std::uint64_t kLateLimitMicroseconds = 4000;

float Uniform(std::uint32_t& state)
{
    // xorshift32: the same walk in every run.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 4294967296.0f;
}
} // namespace

struct WalkingPlayers::Sending
{
    WalkingPlayers* players = nullptr;
    Platform::SocketAddress relay{};
    Clock::time_point start;
    std::uint64_t measureStart = 0;
    std::uint64_t measureEnd = 0;
    std::uint64_t reportsSent = 0;
    std::uint64_t owed = 0;
    std::uint64_t reportsSkipped = 0;
    // How late each measured report left after its slot, µs.
    std::vector<double> sendLags;
};

WalkingPlayers::WalkingPlayers(int count, std::uint64_t firstID, const WalkArea& area)
    : area(area), probe(count), epoch(Clock::now())
{
    timespec realNow{};
    clock_gettime(CLOCK_REALTIME, &realNow);
    const std::int64_t steadySinceEpoch = static_cast<std::int64_t>(MicrosecondsNow());
    realTimeAtEpoch = static_cast<std::int64_t>(realNow.tv_sec) * 1000000 +
                      static_cast<std::int64_t>(realNow.tv_nsec) / 1000 - steadySinceEpoch;
    for (int index = 0; index < count; ++index)
    {
        auto player = std::make_unique<Player>();
        player->id = firstID + static_cast<std::uint64_t>(index);
        player->x = Uniform(randomState) * area.width;
        player->y = Uniform(randomState) * area.height;
        players.push_back(std::move(player));
    }
}

WalkingPlayers::~WalkingPlayers() = default;

bool WalkingPlayers::Open(std::string& problem)
{
    for (const auto& player : players)
    {
        if (!player->socket.Open())
        {
            problem = "a player's socket could not be opened";
            return false;
        }
        if (!player->socket.AskArrivalStamps())
        {
            problem = "the system does not stamp a player's datagrams";
            return false;
        }
    }
    return true;
}

bool WalkingPlayers::Greet(const Platform::SocketAddress& relay, std::string& problem)
{
    const Clock::time_point deadline = Clock::now() + kGreetingsTimeout;
    for (const auto& player : players)
    {
        if (!GreetUntilWelcomed(player->socket, relay, player->id, player->nextNumber, deadline,
                                player->entityID))
        {
            problem = "player " + std::to_string(player->id) + " was not welcomed in time";
            return false;
        }
        player->report.Init(player->id, MessageType::PlayerPosition, "Player position update",
                            player->entityID);
        player->report.GetBody().playerUUID = player->id;
        if (!probe.Frame(player->report))
        {
            problem = "the probe does not fit in a report";
            return false;
        }
    }
    return true;
}

void WalkingPlayers::Walk(Player& player, std::uint64_t now)
{
    if (player.lastMove == 0 || now >= player.nextTurn)
    {
        const float angle = Uniform(randomState) * 6.2831853f;
        player.directionX = std::cos(angle);
        player.directionY = std::sin(angle);
        player.nextTurn = now + 1000000u + static_cast<std::uint64_t>(Uniform(randomState) * 2e6f);
    }
    if (player.lastMove != 0)
    {
        const float seconds = static_cast<float>(now - player.lastMove) / 1e6f;
        player.x += player.directionX * kSpeed * seconds;
        player.y += player.directionY * kSpeed * seconds;
        // Back from a wall the way it came.
        if (player.x < 0.0f || player.x > area.width)
        {
            player.directionX = -player.directionX;
            player.x = std::clamp(player.x, 0.0f, area.width);
        }
        if (player.y < 0.0f || player.y > area.height)
        {
            player.directionY = -player.directionY;
            player.y = std::clamp(player.y, 0.0f, area.height);
        }
    }
    player.lastMove = now;
}

void WalkingPlayers::SendReports(void* argument)
{
    Sending& sending = *static_cast<Sending*>(argument);
    WalkingPlayers& self = *sending.players;
    std::vector<std::unique_ptr<Player>>& players = self.players;
    const std::size_t count = players.size();
    const std::uint64_t sendsPerSecond = count * kReportsPerSecond;
    std::vector<std::uint8_t> near(count);
    std::vector<std::uint8_t> far(count);
    // Squared: a square root per pair of players would cost the sending
    // thread more than the report itself at a few hundred players.
    const double nearReach = (self.area.radius - kMargin) * (self.area.radius - kMargin);
    const double farReach = (self.area.radius + kMargin) * (self.area.radius + kMargin);
    for (std::uint64_t slot = 0;; ++slot)
    {
        const Clock::time_point due =
            sending.start + std::chrono::nanoseconds(slot * 1000000000u / sendsPerSecond);
        const std::uint64_t dueTime = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(due - self.epoch).count());
        if (dueTime >= sending.measureEnd)
        {
            return;
        }
        if (due > Clock::now())
        {
            std::this_thread::sleep_until(due + kGatherPause);
        }
        const std::size_t sender = slot % count;
        Player& player = *players[sender];
        const std::uint64_t now = self.MicrosecondsNow();
        if (now > dueTime + kLateLimitMicroseconds)
        {
            sending.reportsSkipped += now >= sending.measureStart ? 1 : 0;
            continue;
        }
        self.Walk(player, now);
        std::uint64_t nearCount = 0;
        for (std::size_t other = 0; other < count; ++other)
        {
            const double dx = static_cast<double>(players[other]->x) - player.x;
            const double dy = static_cast<double>(players[other]->y) - player.y;
            const double distance = dx * dx + dy * dy;
            near[other] = distance <= nearReach ? 1 : 0;
            far[other] = distance > farReach ? 1 : 0;
            nearCount += near[other];
        }
        self.probe.Put(player.report, now, near, far);
        player.report.GetBody().position = Vector2<float>(player.x, player.y);
        player.report.GetHeader().messageNumber = player.nextNumber++;
        player.report.StampChecksum();
        if (player.socket.Send(player.report, sending.relay) && now >= sending.measureStart &&
            now < sending.measureEnd)
        {
            ++sending.reportsSent;
            sending.owed += self.area.relayByNearness ? nearCount : count;
            sending.sendLags.push_back(static_cast<double>(now - std::min(now, dueTime)));
        }
    }
}

WalkCounts WalkingPlayers::Run(const Platform::SocketAddress& relay, const LoadTiming& timing,
                               const std::function<void()>& onMeasureStart)
{
    Sending sending;
    sending.players = this;
    sending.relay = relay;
    sending.start = Clock::now();
    const Clock::time_point measureStart = sending.start + timing.warmUp;
    const Clock::time_point measureEnd = measureStart + timing.measure;
    const Clock::time_point drainEnd = measureEnd + timing.drain;
    const auto sinceEpoch = [this](Clock::time_point moment)
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(moment - epoch).count());
    };
    sending.measureStart = sinceEpoch(measureStart);
    sending.measureEnd = sinceEpoch(measureEnd);

    const std::size_t count = players.size();
    WalkCounts counts;
    // When each player last heard of each sender: receiver * count + sender.
    std::vector<std::uint64_t> lastHeard(count * count, 0);

    const int poller = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t index = 0; index < count; ++index)
    {
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.u64 = index;
        epoll_ctl(poller, EPOLL_CTL_ADD, players[index]->socket.Descriptor(), &interest);
    }
    const Platform::ThreadHandle reporter = Platform::StartThread(&SendReports, &sending);
    DatagramBatch batch(kBatch, true);
    std::vector<epoll_event> ready(count);
    bool measuring = false;
    for (;;)
    {
        const Clock::time_point now = Clock::now();
        if (!measuring && now >= measureStart)
        {
            measuring = true;
            onMeasureStart();
        }
        if (now >= drainEnd)
        {
            break;
        }
        const int events =
            epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), kPollMilliseconds);
        for (int event = 0; event < events; ++event)
        {
            const std::size_t receiver = ready[event].data.u64;
            const int descriptor = players[receiver]->socket.Descriptor();
            int received = 0;
            do
            {
                received = batch.Receive(descriptor, false);
                const std::uint64_t readTime = MicrosecondsNow();
                for (int index = 0; index < received; ++index)
                {
                    // When the copy reached the player's socket; a copy the
                    // system did not stamp counts as arriving when read.
                    const std::uint64_t stamp = batch.ArrivalNanoseconds(index);
                    const std::uint64_t arrival =
                        stamp != 0 ? std::min(readTime, FromRealTime(stamp)) : readTime;
                    const bool arrivedMeasured =
                        arrival >= sending.measureStart && arrival < sending.measureEnd;
                    const unsigned char* datagram = batch.Data(index);
                    WalkProbe::Seen seen;
                    if (batch.Length(index) != Packet::kWireSize ||
                        datagram[kTypeOffset] !=
                            static_cast<std::uint8_t>(MessageType::PlayerPosition) ||
                        !probe.Read(datagram, static_cast<int>(receiver), seen))
                    {
                        continue;
                    }
                    std::uint64_t uuid = 0;
                    for (int byte = 0; byte < 8; ++byte)
                    {
                        uuid |= static_cast<std::uint64_t>(datagram[kUuidOffset + byte])
                                << (8 * byte);
                    }
                    const std::uint64_t sender = uuid - players.front()->id;
                    if (sender >= count)
                    {
                        continue;
                    }
                    if (arrival >= sending.measureStart)
                    {
                        ++counts.copiesInStep;
                        counts.copiesMeasured += arrivedMeasured ? 1 : 0;
                    }
                    std::uint64_t& last = lastHeard[receiver * count + sender];
                    if (seen.far && last != 0 && arrivedMeasured)
                    {
                        counts.farIntervals.push_back(static_cast<double>(arrival - last));
                    }
                    last = arrival;
                    if (seen.sendMicroseconds < sending.measureStart ||
                        seen.sendMicroseconds >= sending.measureEnd)
                    {
                        continue;
                    }
                    if (seen.near)
                    {
                        counts.nearLatencies.push_back(static_cast<double>(
                            arrival - std::min(arrival, seen.sendMicroseconds)));
                        counts.nearReadLatencies.push_back(static_cast<double>(
                            readTime - std::min(readTime, seen.sendMicroseconds)));
                    }
                    if (seen.near || !area.relayByNearness)
                    {
                        ++counts.owedReceived;
                    }
                }
            } while (received == batch.Capacity());
        }
        if (events > 0)
        {
            std::this_thread::sleep_for(kGatherPause);
        }
    }
    Platform::JoinThread(reporter);
    close(poller);
    counts.reportsSent = sending.reportsSent;
    counts.owed = sending.owed;
    counts.sendLags = std::move(sending.sendLags);
    counts.reportsSkipped = sending.reportsSkipped;
    return counts;
}

std::vector<std::uint16_t> WalkingPlayers::LocalPorts() const
{
    std::vector<std::uint16_t> ports;
    for (const auto& player : players)
    {
        ports.push_back(player->socket.LocalPort());
    }
    return ports;
}

std::uint64_t WalkingPlayers::FromRealTime(std::uint64_t nanoseconds) const
{
    const std::int64_t sinceEpoch = static_cast<std::int64_t>(nanoseconds / 1000) - realTimeAtEpoch;
    return sinceEpoch > 0 ? static_cast<std::uint64_t>(sinceEpoch) : 0;
}

std::uint64_t WalkingPlayers::MicrosecondsNow() const
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count());
}
