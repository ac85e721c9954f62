// A full match as one player's client lives it: the real Server, 63 simulated
// players reporting 60 times a second each through it, and one client made of
// the game's own parts (its connection with its receive thread, the packet
// handling, the game manager's frame without drawing), 60 frames a second.
// Run once with the Server in its default mode and once with --quiet.
//
// The players run in a child process of their own, so that this process's
// CPU time is the client's alone. Each report carries its send time in its
// position (whole seconds in x, microseconds in y, since the players' epoch,
// taken here before the fork on the same steady clock), so after every frame
// each avatar tells how old the newest move it shows is. Linux only: it forks
// and reads /proc.
#include "ArenaClientSettings.h"
#include "BenchFigures.h"
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "HeadlessClient.h"
#include "LoadTiming.h"
#include "Managers/GameManager.h"
#include "Net/ClientPacketHandler.h"
#include "Net/ServerConnection.h"
#include "NullConsole.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"
#include "ProgramPaths.h"
#include "RelayProgram.h"
#include "SimulatedPlayers.h"
#include "TempDirectory.h"
#include "UdpDropCounter.h"
#include "Util/ProgramSettings.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kOtherPlayers = 63;
constexpr std::chrono::microseconds kFramePeriod(1000000 / 60);

struct Options
{
    double seconds = 10.0;
    std::string serverPath = ProgramPaths::Server();
};

struct Figures
{
    std::string problem;
    std::uint64_t expected = 0;      // reports the others sent while measured
    std::uint64_t received = 0;      // datagrams the client's receive thread took
    std::uint64_t dropped = 0;       // at the client's socket, its queue full
    std::uint64_t serverDropped = 0; // reports dropped at the Server's socket
    double ageP50 = 0.0;
    double ageP99 = 0.0;
    double cpuPerReport = 0.0; // µs of this process's CPU per datagram taken
    double updateP50 = 0.0;
    double updateP99 = 0.0;
    std::size_t avatars = 0;
    std::string load;
};

std::uint64_t CpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& time)
    {
        return static_cast<std::uint64_t>(time.tv_sec) * 1000000u +
               static_cast<std::uint64_t>(time.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// The others, in a child process: greeted, then reporting for the client's
// whole run and a margin. Returns the child's pid, -1 when it did not start.
int StartOthers(SimulatedPlayers& others, const Platform::SocketAddress& relay, double seconds)
{
    std::cout.flush();
    const int pid = fork();
    if (pid != 0)
    {
        return pid;
    }
    std::string problem;
    int code = 1;
    if (others.Open(problem) && others.Greet(relay, problem))
    {
        LoadTiming timing;
        timing.warmUp = std::chrono::microseconds(0);
        // The client waits for every avatar before it measures.
        timing.measure = std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)) +
                         std::chrono::seconds(5);
        others.Run(relay, timing, [] {});
        code = 0;
    }
    else
    {
        std::fprintf(stderr, "FullMatchBench: the players: %s\n", problem.c_str());
    }
    std::_Exit(code);
}

Figures PlayOneMatch(const Options& options, bool quietServer, std::uint64_t firstID)
{
    Figures figures;
    RelayProgram server;
    std::vector<std::string> arguments = {"--ip-burst", "256", "--ip-share", "256"};
    if (quietServer)
    {
        arguments.push_back("--quiet");
    }
    if (!server.Start(RelayKind::Server, options.serverPath, arguments, figures.problem))
    {
        return figures;
    }
    ProgramSettings settings = ArenaClientSettings();
    settings.serverAddress = "127.0.0.1";
    settings.serverPort = server.Port();
    const HeadlessClient client(settings);
    GameManager* manager = GameManager::GetInstance();

    const Clock::time_point epoch = Clock::now();
    SimulatedPlayers others(kOtherPlayers, firstID);
    ServerConnection connection;
    Platform::SocketAddress clientAddress{};
    if (!connection.Open(firstID - 1, settings.serverAddress, settings.serverPort,
                         Platform::GetMilliseconds()) ||
        !Platform::SocketLocalAddress(connection.GetComponent().GetSocket(), &clientAddress))
    {
        figures.problem = "the client's socket did not start";
        return figures;
    }
    const std::uint16_t clientPort = Platform::NetworkToHost16(clientAddress.port);
    const int othersPid = StartOthers(others, server.Address(), options.seconds);
    if (othersPid < 0)
    {
        figures.problem = "no process for the players";
        connection.Close();
        return figures;
    }

    Clock::time_point nextFrame = Clock::now();
    const auto frame = [&]
    {
        nextFrame += kFramePeriod;
        const auto ahead = nextFrame - Clock::now();
        if (ahead > std::chrono::milliseconds(1))
        {
            Platform::SleepMilliseconds(static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(ahead).count()));
        }
        const Clock::time_point start = Clock::now();
        connection.Tick(Platform::GetMilliseconds());
        manager->Tick();
        manager->Update();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // Every other player's avatar live (the greetings take a while), then a
    // second more.
    int settled = 0;
    for (int warmUp = 0; warmUp < 60 * 30 && settled < 60; ++warmUp)
    {
        frame();
        if (static_cast<int>(manager->GetGameObjects().size()) >= kOtherPlayers)
        {
            ++settled;
        }
    }

    const std::uint64_t droppedBefore = UdpDropCounter::DroppedAt({clientPort});
    const std::uint64_t serverDroppedBefore = UdpDropCounter::DroppedAt({server.Port()});
    const std::uint32_t heardBefore = connection.GetComponent().GetHeardCount();
    const std::uint64_t cpuBefore = CpuMicroseconds();
    const Clock::time_point measureStart = Clock::now();
    std::vector<double> ages;
    std::vector<double> updates;
    const int frames = static_cast<int>(options.seconds * 60.0);
    for (int count = 0; count < frames; ++count)
    {
        updates.push_back(frame());
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count();
        for (const GameObject* avatar : manager->GetGameObjects())
        {
            const Vector2<float> center = avatar->GetPosition(kCenterAnchor);
            const std::int64_t sentAt =
                static_cast<std::int64_t>(center.x) * 1000000 + static_cast<std::int64_t>(center.y);
            ages.push_back(static_cast<double>(now - sentAt) / 1000.0);
        }
    }
    const double measured = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const std::uint64_t cpu = CpuMicroseconds() - cpuBefore;
    figures.received = connection.GetComponent().GetHeardCount() - heardBefore;
    figures.dropped = UdpDropCounter::DroppedAt({clientPort}) - droppedBefore;
    figures.serverDropped = UdpDropCounter::DroppedAt({server.Port()}) - serverDroppedBefore;
    figures.expected = static_cast<std::uint64_t>(measured * kOtherPlayers * 60.0 + 0.5);
    figures.load = LoadAverage();
    figures.avatars = manager->GetGameObjects().size();

    connection.Close();
    kill(othersPid, SIGTERM);
    int status = 0;
    waitpid(othersPid, &status, 0);
    server.Stop();

    figures.ageP50 = Percentile(ages, 0.5);
    figures.ageP99 = Percentile(ages, 0.99);
    figures.updateP50 = Percentile(updates, 0.5);
    figures.updateP99 = Percentile(updates, 0.99);
    figures.cpuPerReport = figures.received == 0
                               ? 0.0
                               : static_cast<double>(cpu) / static_cast<double>(figures.received);
    if (figures.avatars < static_cast<std::size_t>(kOtherPlayers))
    {
        figures.problem = "only " + std::to_string(figures.avatars) + " of the " +
                          std::to_string(kOtherPlayers) + " other players were seen";
    }
    return figures;
}

const char* const kUsage =
    "Usage: FullMatchBench [--seconds S] [--server PATH] [--smoke]\n"
    "One client (receive thread, packet handling, frame update, no drawing) with 63\n"
    "simulated players at 60 Hz through the real Server, in its default mode and with\n"
    "--quiet. --seconds: the measurement of each (default 10); --smoke: 1 s each, no\n"
    "figure judged.\n";
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int index = 1; index < argc; ++index)
    {
        const std::string argument = argv[index];
        if (argument == "--help")
        {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--smoke")
        {
            options.seconds = 1.0;
        }
        else if ((argument == "--seconds" || argument == "--server") && index + 1 < argc)
        {
            const std::string value = argv[++index];
            if (argument == "--server")
            {
                options.serverPath = value;
            }
            else
            {
                options.seconds = std::atof(value.c_str());
                if (options.seconds < 1.0 || options.seconds > 3600.0)
                {
                    std::cerr << "FullMatchBench: --seconds takes 1 to 3600" << std::endl;
                    return 2;
                }
            }
        }
        else
        {
            std::cerr << "FullMatchBench: unknown option '" << argument << "' (see --help)"
                      << std::endl;
            return 2;
        }
    }
    // The client's log goes to a folder of the benchmark's.
    const TempDirectory dataFolder;
    setenv("XDG_DATA_HOME", dataFolder.Path().c_str(), 1);

    // expected: the others' reports over the measurement at 60 Hz; taken: the
    // datagrams the client's receive thread took; dropped: at the client's
    // socket; at server: reports dropped at the Server's socket.
    std::printf("%-8s %9s %9s %8s %8s %9s %8s %8s %10s %10s  %s\n", "server", "expected", "taken",
                "dropped", "drop %", "at server", "age p50", "age p99", "CPU µs/rep", "update p99",
                "load average");
    int code = 0;
    std::uint64_t firstID = 100000;
    for (const bool quiet : {false, true})
    {
        Figures figures;
        {
            // The client's console costs its writes, not a terminal's drawing.
            const NullConsole console;
            figures = PlayOneMatch(options, quiet, firstID);
        }
        firstID += 1000;
        const char* mode = quiet ? "--quiet" : "default";
        if (!figures.problem.empty())
        {
            std::printf("%-8s %s\n", mode, figures.problem.c_str());
            code = 1;
            continue;
        }
        const double dropShare = figures.expected == 0
                                     ? 0.0
                                     : 100.0 * static_cast<double>(figures.dropped) /
                                           static_cast<double>(figures.expected);
        std::printf("%-8s %9llu %9llu %8llu %8.2f %9llu %8.1f %8.1f %10.1f %10.2f  %s\n", mode,
                    static_cast<unsigned long long>(figures.expected),
                    static_cast<unsigned long long>(figures.received),
                    static_cast<unsigned long long>(figures.dropped), dropShare,
                    static_cast<unsigned long long>(figures.serverDropped), figures.ageP50,
                    figures.ageP99, figures.cpuPerReport, figures.updateP99, figures.load.c_str());
        std::fflush(stdout);
    }
    return code;
}
