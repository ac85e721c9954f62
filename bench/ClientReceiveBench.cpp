// The client under the reports of many players: 64 players, each reporting
// 60 times a second, relayed to one client as the server would (one socket,
// the server's loopback address). The client's receive thread checks, logs
// and hands every move to the main thread; the main thread applies them at
// the start of its next frame, each move of an avatar through the avatar's
// position report path. One iteration is one frame, paced at 60 a second as
// the window would pace it, without drawing.
//
// Whether the client keeps up: each report carries its send time in its
// position (whole seconds in x, microseconds in y), so after every frame each
// avatar's centre tells how old the newest move it shows is. Kept up, that
// age stays within a frame and a report's spacing (about 35 ms); a queue that
// grows anywhere (the socket's, the receive thread's, the main thread's
// tasks) makes it grow through the run. Beside it: the datagrams the system
// dropped at the client's socket (/proc/net/udp), and how many reports the
// receive thread had yet to take when the run ended. Linux only.
#include "ArenaClientSettings.h"
#include "BenchFigures.h"
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "HeadlessClient.h"
#include "Logs/LogsManager.h"
#include "Logs/ThreadStruct.h"
#include "Managers/GameManager.h"
#include "Net/ClientPacketHandler.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "NullConsole.h"
#include "Platform/PlatformThread.h"
#include "PlayerSocket.h"
#include "TempDirectory.h"
#include "UdpDropCounter.h"
#include "Util/ProgramSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kReportsPerSecond = 60;
constexpr std::uint64_t kClientID = 42;
constexpr std::chrono::microseconds kFramePeriod(1000000 / 60);

std::int64_t MicrosecondsSince(Clock::time_point epoch)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count();
}

// The players' side: one loopback socket, which the client takes for the
// server's, and a thread that sends every player's report in turn, spread
// evenly over each sixtieth of a second. Owned by the benchmark's thread;
// the sending thread reads it and writes only the counter and the flag.
struct Players
{
    PlayerSocket socket;
    Platform::SocketAddress client{};
    Clock::time_point epoch;
    std::uint64_t firstID = 0;
    int count = 0;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sent{0};

    static void Send(void* argument)
    {
        Players& players = *static_cast<Players*>(argument);
        const std::int64_t spacing = 1000000 / (kReportsPerSecond * players.count);
        std::vector<std::uint32_t> numbers(static_cast<std::size_t>(players.count), 1);
        std::int64_t due = 0;
        std::uint64_t slot = 0;
        Packet report;
        while (!players.stop.load())
        {
            const std::int64_t now = MicrosecondsSince(players.epoch);
            // Late slots go out at once: the rate holds over the run.
            for (; due <= now; due += spacing, ++slot)
            {
                const int player =
                    static_cast<int>(slot % static_cast<std::uint64_t>(players.count));
                const std::uint64_t id = players.firstID + static_cast<std::uint64_t>(player);
                report.Uninit();
                report.Init(id, MessageType::PlayerPosition, "Player position update", 0);
                report.GetHeader().messageNumber = numbers[static_cast<std::size_t>(player)]++;
                report.GetBody().playerUUID = id;
                report.GetBody().entityID = static_cast<std::uint32_t>(player + 1);
                const std::int64_t sentAt = MicrosecondsSince(players.epoch);
                report.GetBody().position = Vector2<float>(static_cast<float>(sentAt / 1000000),
                                                           static_cast<float>(sentAt % 1000000));
                report.StampChecksum();
                if (players.socket.Send(report, players.client))
                {
                    ++players.sent;
                }
            }
            Platform::SleepMilliseconds(1);
        }
    }
};

// The receive thread's log goes to a folder of the benchmark's, not into the
// user's. Set while no other thread of the process runs.
bool UseScratchDataFolder(benchmark::State& state)
{
    static const TempDirectory dataFolder;
    if (dataFolder.Path().empty())
    {
        state.SkipWithError("no scratch folder for the client's log");
        return false;
    }
    setenv("XDG_DATA_HOME", dataFolder.Path().c_str(), 1);
    return true;
}

// Every run greets with new players: the client keeps each player's last
// message number for the life of the process.
std::uint64_t NewPlayerIDs()
{
    static std::uint64_t nextFirstID = 1000;
    nextFirstID += 1000;
    return nextFirstID;
}

// Another player's move as the server relays it, its send time in its
// position.
void MakeReport(Packet& report, std::uint64_t playerID, std::uint32_t entityID,
                std::uint32_t number, std::int64_t sentAt)
{
    report.Uninit();
    report.Init(playerID, MessageType::PlayerPosition, "Player position update", 0);
    report.GetHeader().messageNumber = number;
    report.GetBody().playerUUID = playerID;
    report.GetBody().entityID = entityID;
    report.GetBody().position =
        Vector2<float>(static_cast<float>(sentAt / 1000000), static_cast<float>(sentAt % 1000000));
    report.StampChecksum();
}

void BM_Receive64PlayersAt60Hz(benchmark::State& state)
{
    if (!UseScratchDataFolder(state))
    {
        return;
    }

    const NullConsole console;
    Players players;
    players.count = static_cast<int>(state.range(0));
    players.firstID = NewPlayerIDs();
    if (!players.socket.Open())
    {
        state.SkipWithError("no loopback socket for the players");
        return;
    }
    ProgramSettings settings = ArenaClientSettings();
    settings.serverAddress = "127.0.0.1";
    settings.serverPort = players.socket.LocalPort();
    const HeadlessClient client(settings);
    GameManager* manager = GameManager::GetInstance();

    // The client's one long-lived socket: its greeting gives it its port,
    // then its receive thread reads it.
    static const std::string serverAddress = "127.0.0.1";
    NetworkingComponentClient component;
    Packet hello;
    hello.Init(0, MessageType::Hello, "hello", 0);
    if (!component.Init(kClientID, NetworkProtocol::UDP) ||
        !component.Setup(serverAddress.c_str(), settings.serverPort) || !component.Send(hello) ||
        !Platform::SocketLocalAddress(component.GetSocket(), &players.client) ||
        !component.StartReceiving())
    {
        state.SkipWithError("the client's socket did not start");
        return;
    }
    // Bound to every address: the players send to the loopback one.
    Platform::AddressTextToIPv4("127.0.0.1", &players.client.address);
    const std::uint16_t clientPort = Platform::NetworkToHost16(players.client.port);

    players.epoch = Clock::now();
    Platform::ThreadHandle sender = Platform::StartThread(&Players::Send, &players);
    if (sender == nullptr)
    {
        state.SkipWithError("no thread for the players");
        return;
    }

    // A second at least, and until every player's avatar is live (10 s at most).
    auto frame = [&manager]
    {
        manager->Tick();
        manager->Update();
    };
    Clock::time_point nextFrame = Clock::now();
    const auto waitForFrame = [&nextFrame]
    {
        nextFrame += kFramePeriod;
        const auto ahead = nextFrame - Clock::now();
        if (ahead > std::chrono::milliseconds(1))
        {
            Platform::SleepMilliseconds(static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(ahead).count()));
        }
    };
    for (int warmUp = 0;
         warmUp < 600 &&
         (warmUp < 60 || static_cast<int>(manager->GetGameObjects().size()) < players.count);
         ++warmUp)
    {
        waitForFrame();
        frame();
    }

    // Counted over the frames measured only.
    const std::uint64_t droppedBefore = UdpDropCounter::DroppedAt({clientPort});
    const std::uint64_t sentBefore = players.sent.load();
    const std::uint64_t notTakenBefore = sentBefore - component.GetHeardCount();
    std::vector<double> ages;
    std::vector<double> updates;
    double lastFrameOldest = 0.0;
    for (auto _ : state)
    {
        waitForFrame();
        const Clock::time_point start = Clock::now();
        frame();
        const Clock::time_point end = Clock::now();
        updates.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        const std::int64_t now = MicrosecondsSince(players.epoch);
        lastFrameOldest = 0.0;
        for (const GameObject* avatar : manager->GetGameObjects())
        {
            const Vector2<float> center = avatar->GetPosition(kCenterAnchor);
            const std::int64_t sentAt =
                static_cast<std::int64_t>(center.x) * 1000000 + static_cast<std::int64_t>(center.y);
            const double age = static_cast<double>(now - sentAt) / 1000.0;
            ages.push_back(age);
            lastFrameOldest = std::max(lastFrameOldest, age);
        }
    }
    const std::uint64_t sent = players.sent.load();
    const std::uint64_t heard = component.GetHeardCount();

    players.stop.store(true);
    Platform::JoinThread(sender);
    component.StopReceiving();
    const std::uint64_t dropped = UdpDropCounter::DroppedAt({clientPort}) - droppedBefore;
    const std::size_t avatars = manager->GetGameObjects().size();

    const double maxAge = ages.empty() ? 0.0 : *std::max_element(ages.begin(), ages.end());
    state.counters["update_ms"] = Percentile(updates, 0.5);
    state.counters["update_p99_ms"] = Percentile(updates, 0.99);
    state.counters["age_p50_ms"] = Percentile(ages, 0.5);
    state.counters["age_p99_ms"] = Percentile(ages, 0.99);
    state.counters["age_max_ms"] = maxAge;
    state.counters["age_last_ms"] = lastFrameOldest;
    state.counters["avatars"] = static_cast<double>(avatars);
    state.counters["sent"] = static_cast<double>(sent - sentBefore);
    state.counters["not_taken_start"] = static_cast<double>(notTakenBefore);
    state.counters["not_taken_end"] = static_cast<double>(sent - heard);
    state.counters["dropped"] = static_cast<double>(dropped);
}
// The receive thread's work for one report from another player, the socket
// aside: the checks, its console lines and its eleven log lines, and the move
// handed to the main thread; the lines written in batches, as the receive
// loop writes them. The main thread applies the moves every 64
// reports, outside the time measured. One over this time is the most reports
// a second the receive thread can take on this machine.
void BM_HandleOnePositionReport(benchmark::State& state)
{
    if (!UseScratchDataFolder(state))
    {
        return;
    }
    const HeadlessClient client(ArenaClientSettings());
    GameManager* manager = GameManager::GetInstance();

    const NullConsole console;
    // Owned by the record from here on.
    ThreadStruct thread;
    thread.logsManager = new LogsManager("Thread_1.logs", "ThreadsLogs");
    // As the receive loop keeps it: the file open, the lines gathered and
    // written (with the console's) whenever nothing waits, here every 64
    // reports.
    thread.logsManager->SetBatching(true);
    NetworkingComponentClient component;
    Platform::SocketAddress server{};
    server.family = Platform::kAddressFamilyIPv4;
    server.port = Platform::HostToNetwork16(15000);
    Platform::AddressTextToIPv4("127.0.0.1", &server.address);
    component.SetTargetAddress(server);
    const auto received = std::make_unique<Vorn::NetworkingComponent::ReceiveState>();
    received->from = server;

    const std::uint64_t firstID = NewPlayerIDs();
    constexpr int kPlayers = 64;
    std::vector<Packet> reports(kPlayers);
    std::uint32_t number = 1;
    const auto nextReports = [&reports, &number, firstID]
    {
        for (int player = 0; player < kPlayers; ++player)
        {
            MakeReport(reports[static_cast<std::size_t>(player)],
                       firstID + static_cast<std::uint64_t>(player),
                       static_cast<std::uint32_t>(player + 1), number, 0);
        }
        ++number;
    };
    nextReports();
    int next = 0;
    for (auto _ : state)
    {
        if (next == kPlayers)
        {
            thread.logsManager->Flush();
            std::cout.flush();
            state.PauseTiming();
            manager->Update();
            nextReports();
            next = 0;
            state.ResumeTiming();
        }
        std::memcpy(received->buffer, reports[static_cast<std::size_t>(next)].Bytes(),
                    Packet::kWireSize);
        component.HandleDatagram(thread, *received, Packet::kWireSize);
        ++next;
    }
    if (component.GetHeardCount() == 0)
    {
        state.SkipWithError("no report was taken");
    }
}
} // namespace

BENCHMARK(BM_HandleOnePositionReport);
BENCHMARK(BM_Receive64PlayersAt60Hz)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
