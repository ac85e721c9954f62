// The Server's metrics as Prometheus reads them: the real program with
// --metrics, scraped over HTTP while test players greet, report and send
// what it refuses; and a metrics port it cannot have.
#include "HttpGet.h"
#include "Net/NetworkingComponent.h"
#include "Net/ServerInfo.h"
#include "ProgramPaths.h"
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Every datagram the socket holds until it has been quiet for a while.
int Drain(UdpTestSocket& socket)
{
    int count = 0;
    while (!socket.Receive(500).empty())
    {
        ++count;
    }
    return count;
}

// Greets from the socket: the Welcome's entity id, 0 when none came. Every
// datagram taken on the way, the Welcome included, is counted in heard.
std::uint32_t GreetCounting(RunningServer& server, UdpTestSocket& socket, std::uint64_t id,
                            int& heard)
{
    if (!socket.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1), server.Address()))
    {
        return 0;
    }
    const std::vector<Packet> taken = ReceiveThrough(socket, IsWelcome);
    heard += static_cast<int>(taken.size());
    return taken.empty() ? 0 : taken.back().GetBody().entityID;
}

Packet PositionReport(std::uint64_t id, std::uint32_t number, std::uint32_t entity, float x)
{
    return MakeSentPacket(id, MessageType::PlayerPosition, "Player position update", number, entity,
                          id, x);
}
} // namespace

TEST(ServerMetrics, CountWhatThePlayersDoAndWhatTheServerRefuses)
{
    RunningServer server;
    std::uint16_t metricsPort = 0;
    // As a service's shared options give it: the game port plus an offset,
    // the first one that leaves a free TCP port.
    ASSERT_TRUE(server.StartWith(
        [&](std::uint16_t port)
        {
            for (int offset = 1000; offset < 1100 && port + offset <= 65535; ++offset)
            {
                if (TcpPortIsFree(static_cast<std::uint16_t>(port + offset)))
                {
                    metricsPort = static_cast<std::uint16_t>(port + offset);
                    return std::vector<std::string>{
                        "--max-clients", "2",
                        "--ip-share",    "2",
                        "--metrics",     "127.0.0.1:+" + std::to_string(offset)};
                }
            }
            return std::vector<std::string>{};
        }))
        << server.Err();
    ASSERT_NE(metricsPort, 0);

    UdpTestSocket first;
    UdpTestSocket second;
    int heard = 0;
    const std::uint32_t firstEntity = GreetCounting(server, first, 1, heard);
    const std::uint32_t secondEntity = GreetCounting(server, second, 2, heard);
    ASSERT_NE(firstEntity, 0u);
    ASSERT_NE(secondEntity, 0u);
    for (std::uint32_t number = 2; number <= 4; ++number)
    {
        ASSERT_TRUE(first.SendPacket(PositionReport(1, number, firstEntity, 1.0f * number),
                                     server.Address()));
    }
    ASSERT_TRUE(second.SendPacket(PositionReport(2, 2, secondEntity, 7.0f), server.Address()));
    // Refused: a report already overtaken, one in the first player's name
    // from another IP, a greeting with no room left, a packet whose checksum
    // is wrong and ten bytes that are no packet.
    ASSERT_TRUE(first.SendPacket(PositionReport(1, 3, firstEntity, 3.0f), server.Address()));
    UdpTestSocket forger("127.0.0.2");
    ASSERT_TRUE(forger.SendPacket(PositionReport(1, 9, firstEntity, 66.0f), server.Address()));
    UdpTestSocket third;
    ASSERT_TRUE(
        third.SendPacket(MakeSentPacket(3, MessageType::Hello, "hello", 1), server.Address()));
    Packet corrupted = PositionReport(2, 3, secondEntity, 8.0f);
    corrupted.GetBody().position.x = 99.0f;
    ASSERT_TRUE(second.SendPacket(corrupted, server.Address()));
    const unsigned char noPacket[10] = {};
    ASSERT_TRUE(second.SendBytes(noPacket, sizeof(noPacket), server.Address()));
    ASSERT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client table is full."));
    ASSERT_TRUE(server.WaitForLine(kRejectedText));
    heard += Drain(first) + Drain(second) + Drain(third) + Drain(forger);

    HttpAnswer answer;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            answer = HttpGet(metricsPort, "/metrics");
            return SampleOf(answer.body, "zentrofa_rejected_total{reason=\"checksum\"}") == 2.0;
        },
        RunningServer::kTimeout))
        << answer.status << "\n"
        << answer.body;
    ASSERT_EQ(answer.status, 200);
    const std::string& text = answer.body;
    std::cout << text;
    EXPECT_EQ(SampleOf(text, "zentrofa_players"), 2.0);
    EXPECT_EQ(SampleOf(text, "zentrofa_players_max"), 2.0);
    EXPECT_EQ(SampleOf(text, "zentrofa_spectators"), 0.0);
    const struct
    {
        const char* series;
        double value;
    } expected[] = {
        {"zentrofa_datagrams_received_total{type=\"hello\"}", 3},
        {"zentrofa_datagrams_received_total{type=\"welcome\"}", 0},
        {"zentrofa_datagrams_received_total{type=\"disconnect\"}", 0},
        {"zentrofa_datagrams_received_total{type=\"position\"}", 6},
        {"zentrofa_datagrams_received_total{type=\"other\"}", 2},
        {"zentrofa_bytes_received_total", 10 * Packet::kWireSize + 10},
        {"zentrofa_rejected_total{reason=\"checksum\"}", 2},
        {"zentrofa_rejected_total{reason=\"spoofed\"}", 1},
        {"zentrofa_rejected_total{reason=\"table_full\"}", 1},
        {"zentrofa_rejected_total{reason=\"ip_limit\"}", 0},
        {"zentrofa_rejected_total{reason=\"stale\"}", 1},
        {"zentrofa_socket_drops_total", 0},
        {"zentrofa_clients_moved_total", 0},
        {"zentrofa_clients_timed_out_total", 0},
        {"zentrofa_clients_unreachable_total", 0},
        // The four reports relayed, each to both players.
        {"zentrofa_relay_seconds_count", 4},
        {"zentrofa_relay_seconds_bucket{le=\"+Inf\"}", 4},
    };
    for (const auto& [series, value] : expected)
    {
        EXPECT_EQ(SampleOf(text, series), value) << series;
    }
    // Everything sent reached the players on loopback.
    EXPECT_EQ(SampleOf(text, "zentrofa_datagrams_sent_total"), heard);
    EXPECT_EQ(SampleOf(text, "zentrofa_bytes_sent_total"), heard * 1.0 * Packet::kWireSize);
    EXPECT_GT(SampleOf(text, "zentrofa_relay_seconds_sum"), 0.0);
    // Cumulative buckets, none above the count.
    double previous = 0.0;
    for (const char* bound : {"5e-05", "0.0001", "0.00025", "0.0005", "0.001", "0.0025", "0.005",
                              "0.01", "0.025", "0.05", "+Inf"})
    {
        const double count =
            SampleOf(text, std::string("zentrofa_relay_seconds_bucket{le=\"") + bound + "\"}");
        EXPECT_GE(count, previous) << bound;
        previous = count;
    }
    EXPECT_NE(text.find("zentrofa_build_info{version=\""), std::string::npos);
    // Every family of ours says what it is.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("# TYPE zentrofa_", 0) == 0)
        {
            const std::string name = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_NE(text.find("# HELP " + name + " "), std::string::npos) << name;
        }
    }
    EXPECT_EQ(HttpGet(metricsPort, "/elsewhere").status, 404);
    EXPECT_EQ(server.Stop(), "");
}

// A taken metrics port stops the program before it binds its game port: one
// line, exit code 1, nothing else started.
// Who is there, asked past the answers' limits and once not well-formed: the
// refusals by their own reasons, the answers among what was sent.
TEST(ServerMetrics, CountTheInfoRequestsRefused)
{
    RunningServer server;
    std::uint16_t metricsPort = 0;
    ASSERT_TRUE(server.StartWith(
        [&](std::uint16_t port)
        {
            for (int offset = 1000; offset < 1100 && port + offset <= 65535; ++offset)
            {
                if (TcpPortIsFree(static_cast<std::uint16_t>(port + offset)))
                {
                    metricsPort = static_cast<std::uint16_t>(port + offset);
                    return std::vector<std::string>{"--metrics",
                                                    "127.0.0.1:+" + std::to_string(offset)};
                }
            }
            return std::vector<std::string>{};
        }))
        << server.Err();
    ASSERT_NE(metricsPort, 0);

    UdpTestSocket asker;
    ASSERT_TRUE(asker.SendPacket(
        MakeSentPacket(0, MessageType::ServerInfoRequest, "server info request", 1),
        server.Address()));
    // All at once: the burst of 20 answered, the rest refused.
    for (std::uint64_t nonce = 1; nonce <= 25; ++nonce)
    {
        Packet request;
        ServerInfo::MakeRequest(request, nonce);
        Vorn::NetworkingComponent::StampPacket(request, 0);
        ASSERT_TRUE(asker.SendPacket(request, server.Address()));
    }
    // A slow machine may let a token or two come back meanwhile.
    const int answers = Drain(asker);
    EXPECT_GE(answers, 20);
    EXPECT_LE(answers, 22);

    HttpAnswer answer;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            answer = HttpGet(metricsPort, "/metrics");
            return SampleOf(answer.body, "zentrofa_rejected_total{reason=\"info_rate\"}") >=
                   25.0 - answers;
        },
        RunningServer::kTimeout))
        << answer.body;
    EXPECT_EQ(SampleOf(answer.body, "zentrofa_rejected_total{reason=\"info_request\"}"), 1.0);
    EXPECT_EQ(SampleOf(answer.body, "zentrofa_rejected_total{reason=\"info_rate\"}"),
              25.0 - answers);
    EXPECT_EQ(SampleOf(answer.body, "zentrofa_rejected_total{reason=\"checksum\"}"), 0.0);
    EXPECT_EQ(SampleOf(answer.body, "zentrofa_datagrams_sent_total"), answers);
    EXPECT_EQ(server.Stop(), "");
}

TEST(ServerMetrics, ATakenMetricsPortEndsTheProgramBeforeItServes)
{
    const Platform::SocketHandle taker = Platform::SocketOpen(Platform::SocketKind::Stream);
    const std::uint16_t metricsPort = FreeTcpPort();
    ASSERT_TRUE(Platform::SocketBind(taker, LoopbackAddress(metricsPort)) &&
                Platform::SocketListen(taker));
    TempDirectory folder;
    TestProcess process;
    const std::uint16_t gamePort = RunningServer::FreePort();
    const std::string where = "127.0.0.1:" + std::to_string(metricsPort);
    ASSERT_TRUE(process.Start(
        ProgramPaths::Server(), {"--port", std::to_string(gamePort), "--metrics", where},
        {{"XDG_DATA_HOME", folder.Path()}}, folder.Path() + "/out", folder.Path() + "/err"));
    EXPECT_EQ(process.WaitForExit(RunningServer::kTimeout), 1);
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/err"),
              "Server: cannot serve metrics on " + where +
                  " (the port is taken, or the address is not this machine's)\n");
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/out"), "");
    // The game port was never taken.
    const Platform::SocketHandle game = Platform::SocketOpen(Platform::SocketKind::Datagram);
    EXPECT_TRUE(Platform::SocketBind(game, LoopbackAddress(gamePort)));
    Platform::SocketClose(game);
    Platform::SocketClose(taker);
}
