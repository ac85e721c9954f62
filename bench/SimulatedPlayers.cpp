/*
 * Plays many clients against a relay and measures how long their reports take to come back. Open,
 * Greet and Run have to be called in that order, since the reports are prepared during the
 * greeting. Run starts a second thread that sends on a fixed schedule while the calling thread
 * collects the relayed copies through epoll. Both threads measure time from the same epoch, so a
 * copy's latency is its arrival minus the send time it carries.
 */
#include "SimulatedPlayers.h"

#include "DatagramBatch.h"
#include "Net/MessageType.h"
#include "Platform/PlatformThread.h"
#include "PlayerGreeting.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Where the type and the position sit in the packet's wire layout.
constexpr int kTypeOffset = 24;
constexpr int kPositionOffset = 32;

constexpr auto kGreetingTimeout = std::chrono::seconds(10);
// Datagrams taken from one player's socket per system call.
constexpr int kBatch = 32;
// How long the receiving thread sleeps at most between two looks at the
// clock, and so how late it may notice that the measurement began.
constexpr int kPollMilliseconds = 5;

// Split in two because a float holds whole numbers exactly only up to 16,777,216: 12,345,678 µs
// becomes x = 12 and y = 345678.
void PutSendTime(Packet& packet, std::uint64_t microseconds)
{
    packet.GetBody().position = Vector2<float>(static_cast<float>(microseconds / 1000000u),
                                               static_cast<float>(microseconds % 1000000u));
}

// The caller has to check the length first. The bytes are copied out because the datagram need not
// be aligned for a float.
std::uint64_t TakeSendTime(const unsigned char* datagram)
{
    float seconds = 0.0f;
    float microseconds = 0.0f;
    std::memcpy(&seconds, datagram + kPositionOffset, sizeof(seconds));
    std::memcpy(&microseconds, datagram + kPositionOffset + sizeof(seconds), sizeof(microseconds));
    return static_cast<std::uint64_t>(seconds) * 1000000u +
           static_cast<std::uint64_t>(microseconds);
}
} // namespace

// What the reporting thread is handed, and what it hands back once joined.
struct SimulatedPlayers::Sending
{
    SimulatedPlayers* players = nullptr;
    Platform::SocketAddress relay{};
    Clock::time_point start;
    std::uint64_t measureStart = 0; // microseconds since the epoch
    std::uint64_t measureEnd = 0;
    // Written by the reporting thread without a lock, so it may be read only after the join.
    std::uint64_t reportsSent = 0;
};

SimulatedPlayers::SimulatedPlayers(int count, std::uint64_t firstID) : epoch(Clock::now())
{
    for (int index = 0; index < count; ++index)
    {
        auto player = std::make_unique<Player>();
        player->id = firstID + static_cast<std::uint64_t>(index);
        players.push_back(std::move(player));
    }
}

SimulatedPlayers::~SimulatedPlayers() = default;

bool SimulatedPlayers::Open(std::string& problem)
{
    for (const auto& player : players)
    {
        if (!player->socket.Open())
        {
            problem = "a player's socket could not be opened";
            return false;
        }
    }
    return true;
}

bool SimulatedPlayers::Greet(const Platform::SocketAddress& relay, std::string& problem)
{
    // One deadline for all players together, not ten seconds for each.
    const Clock::time_point deadline = Clock::now() + kGreetingTimeout;
    for (const auto& player : players)
    {
        if (!GreetUntilWelcomed(player->socket, relay, player->id, player->nextNumber, deadline,
                                player->entityID))
        {
            problem = "player " + std::to_string(player->id) + " was not welcomed within 10 s";
            return false;
        }
        // The report is built once, when the entity id is known; afterwards only its position,
        // number and checksum change.
        player->report.Init(player->id, MessageType::PlayerPosition, "Player position update",
                            player->entityID);
        player->report.GetBody().playerUUID = player->id;
    }
    return true;
}

LoadCounts SimulatedPlayers::Run(const Platform::SocketAddress& relay, const LoadTiming& timing,
                                 const std::function<void()>& onMeasureStart)
{
    // Lives on this stack frame while the reporting thread uses it, so that thread must be joined
    // before Run returns.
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

    LoadCounts counts;
    // Every player's reports come back to every player: 10 players over 1 s make 10 * 10 * 60 =
    // 6000 copies. A tenth is added so that the vector hardly ever has to grow while receiving.
    const std::uint64_t expected = static_cast<std::uint64_t>(players.size()) * players.size() *
                                   kReportsPerSecond *
                                   static_cast<std::uint64_t>(timing.measure.count()) / 1000000u;
    counts.latencies.reserve(expected + expected / 10);

    const int poller = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t index = 0; index < players.size(); ++index)
    {
        epoll_event interest{};
        interest.events = EPOLLIN;
        // The index comes back with each event and leads to the player whose socket is readable.
        interest.data.u64 = index;
        epoll_ctl(poller, EPOLL_CTL_ADD, players[index]->socket.Descriptor(), &interest);
    }

    const Platform::ThreadHandle reporter = Platform::StartThread(&SendReports, &sending);
    DatagramBatch batch(kBatch);
    std::vector<epoll_event> ready(players.size());
    bool measuring = false;
    for (;;)
    {
        const Clock::time_point now = Clock::now();
        // Runs once, before the next wait, so the usage counters are read as close to the start as
        // this loop allows.
        if (!measuring && now >= measureStart)
        {
            measuring = true;
            onMeasureStart();
        }
        if (now >= drainEnd)
        {
            break;
        }
        const int count =
            epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), kPollMilliseconds);
        // An interrupted wait returns -1, which skips this loop and goes back to the clock.
        for (int event = 0; event < count; ++event)
        {
            const int descriptor = players[ready[event].data.u64]->socket.Descriptor();
            int received = 0;
            // A full batch may have left datagrams behind, so the socket is read until one comes
            // back short.
            do
            {
                received = batch.Receive(descriptor, false);
                // One clock reading serves the whole batch.
                const std::uint64_t arrival = MicrosecondsNow();
                for (int index = 0; index < received; ++index)
                {
                    const unsigned char* datagram = batch.Data(index);
                    // The length is tested first, so the type and position are read only from a
                    // datagram long enough to hold them. Other messages are passed over.
                    if (batch.Length(index) != Packet::kWireSize ||
                        datagram[kTypeOffset] !=
                            static_cast<std::uint8_t>(MessageType::PlayerPosition))
                    {
                        continue;
                    }
                    const std::uint64_t sent = TakeSendTime(datagram);
                    // The send time decides, not the arrival: a copy sent just before the end and
                    // received in the drain still counts, while warm-up reports do not. The sender
                    // counts with the same bounds, so sent and received can be compared.
                    if (sent < sending.measureStart || sent >= sending.measureEnd)
                    {
                        continue;
                    }
                    ++counts.relaysReceived;
                    counts.latencies.push_back(
                        static_cast<std::uint32_t>(arrival > sent ? arrival - sent : 0));
                }
            } while (received == batch.Capacity());
        }
    }
    Platform::JoinThread(reporter);
    close(poller);
    counts.reportsSent = sending.reportsSent;
    return counts;
}

std::vector<std::uint16_t> SimulatedPlayers::LocalPorts() const
{
    std::vector<std::uint16_t> ports;
    for (const auto& player : players)
    {
        ports.push_back(player->socket.LocalPort());
    }
    return ports;
}

// Body of the reporting thread. It shares the players with the receiving loop without a lock:
// reports and message numbers are touched only here, while the loop takes just the socket
// descriptors.
void SimulatedPlayers::SendReports(void* argument)
{
    Sending& sending = *static_cast<Sending*>(argument);
    std::vector<std::unique_ptr<Player>>& players = sending.players->players;
    // Divides the schedule below, so there must be at least one player.
    const std::uint64_t sendsPerSecond = players.size() * kReportsPerSecond;
    // The schedule is kept from the start, not from the last send, so a late
    // send is caught up and the rate holds.
    for (std::uint64_t slot = 0;; ++slot)
    {
        // Computed from the slot number, so rounding does not add up. With 10 players there are
        // 600 sends a second: slot 1 is due after 1,666,666 ns and slot 600 after exactly 1 s.
        const Clock::time_point due =
            sending.start + std::chrono::nanoseconds(slot * 1000000000u / sendsPerSecond);
        const std::uint64_t dueTime = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(due - sending.players->epoch)
                .count());
        if (dueTime >= sending.measureEnd)
        {
            return;
        }
        std::this_thread::sleep_until(due);
        // Players take turns: with 10 of them, slots 3 and 13 both belong to index 3, a sixtieth
        // of a second apart.
        Player& player = *players[slot % players.size()];
        // Taken after the sleep, so a late wake-up does not count as latency. The same value is
        // sent and tested below, so both threads place the report on the same side of the bounds.
        const std::uint64_t now = sending.players->MicrosecondsNow();
        PutSendTime(player.report, now);
        player.report.GetHeader().messageNumber = player.nextNumber++;
        // Stamped last, once the position and the number have their final values.
        player.report.StampChecksum();
        // A send that fails is not counted, so it does not show up as loss.
        if (player.socket.Send(player.report, sending.relay) && now >= sending.measureStart &&
            now < sending.measureEnd)
        {
            ++sending.reportsSent;
        }
    }
}

// Called from both threads; epoch is set in the constructor and not changed afterwards, so it
// needs no lock.
std::uint64_t SimulatedPlayers::MicrosecondsNow() const
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count());
}
