// One report of the local player's move, as the client sends it today: every
// move opens a socket of its own for the report, writes its flushed console
// lines, sends and closes. Beside it, the same report through one socket kept
// for the whole game (the one that greets the server), with and without those
// same console lines: what a move would cost if the report reused it.
#include "ArenaClientSettings.h"
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "LoopbackSink.h"
#include "Net/NetworkingComponentClient.h"
#include "NullConsole.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>

namespace
{
constexpr std::uint64_t kClientID = 42;
constexpr std::uint32_t kEntityID = 7;

// The client once welcomed: its settings aimed at the sink, and the player
// in the table of local entities, so that its moves are reported.
class WelcomedPlayer
{
public:
    explicit WelcomedPlayer(const LoopbackSink& sink)
    {
        ProgramSettings settings = ArenaClientSettings();
        settings.serverAddress = "127.0.0.1";
        settings.serverPort = sink.Port();
        ProgramSettings::Set(settings);
        NetworkingComponentClient::clientID.store(kClientID);
        player.Init(Vector2<float>(400.0f, 300.0f), 20.0f, sf::Color::Blue);
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities[kEntityID] = &player;
    }
    ~WelcomedPlayer()
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities.erase(kEntityID);
    }
    WelcomedPlayer(const WelcomedPlayer&) = delete;
    WelcomedPlayer& operator=(const WelcomedPlayer&) = delete;

    GameObject& Get() { return player; }

private:
    GameObject player;
};

// The share of the reports that reached the sink: below 1 when its reader
// fell behind the sends and the system dropped some at its socket, which
// costs the sender nothing. A run that sent nothing measured nothing.
void CountReports(benchmark::State& state, const LoopbackSink& sink, std::uint64_t before)
{
    const std::uint64_t received = sink.Received() - before;
    if (received == 0)
    {
        state.SkipWithError("no report reached the loopback socket");
        return;
    }
    state.counters["delivered"] =
        static_cast<double>(received) / static_cast<double>(state.iterations());
}

void BM_PositionReportAsIs(benchmark::State& state)
{
    LoopbackSink sink;
    if (!sink.Open())
    {
        state.SkipWithError("no loopback socket");
        return;
    }
    WelcomedPlayer player(sink);
    const std::uint64_t before = sink.Received();
    {
        const NullConsole console;
        float x = 400.0f;
        for (auto _ : state)
        {
            x = x > 400.0f ? 400.0f : 403.2f;
            player.Get().SetPosition(x, 300.0f, kCenterAnchor);
        }
    }
    sink.Close();
    CountReports(state, sink, before);
}
BENCHMARK(BM_PositionReportAsIs);

// The send alone on a component set up once: its "sent" line, no socket made.
// With sameLines, also the two lines a new socket's set-up writes, so that
// the console reads as it does today.
void ReportThroughLongLivedSocket(benchmark::State& state, bool sameLines)
{
    LoopbackSink sink;
    if (!sink.Open())
    {
        state.SkipWithError("no loopback socket");
        return;
    }
    WelcomedPlayer player(sink);
    const std::string address = ProgramSettings::Get().serverAddress;
    const int port = ProgramSettings::Get().serverPort;
    const std::uint64_t before = sink.Received();
    {
        const NullConsole console;
        NetworkingComponentClient component;
        component.Init(0, NetworkProtocol::UDP);
        component.Setup(address.c_str(), port);
        const Vector2<float> position = player.Get().GetPosition(kCenterAnchor);
        for (auto _ : state)
        {
            if (sameLines)
            {
                std::cout << "NetworkingComponent(): Socket initialized successfully" << std::endl;
                std::cout << "NetworkingComponent(): Target structure successfully initialized "
                             "with ip address: ["
                          << address << ":" << port << "]." << std::endl;
            }
            component.SendPlayerPosition(position, &player.Get());
        }
    }
    sink.Close();
    CountReports(state, sink, before);
}

void BM_PositionReportLongLivedSocket(benchmark::State& state)
{
    ReportThroughLongLivedSocket(state, false);
}
BENCHMARK(BM_PositionReportLongLivedSocket);

void BM_PositionReportLongLivedSocketSameLines(benchmark::State& state)
{
    ReportThroughLongLivedSocket(state, true);
}
BENCHMARK(BM_PositionReportLongLivedSocketSameLines);
} // namespace

BENCHMARK_MAIN();
