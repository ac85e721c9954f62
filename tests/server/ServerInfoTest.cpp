// "Who is there?": the real Server answers a well-formed server info request
// to its source, within its limits, and nothing else; ArenaClient --list asks
// it on loopback. InfoRequestLimits on its own, on a clock the test moves.
#include "Net/ServerInfo.h"
#include "Net/NetworkingComponent.h"
#include "ProgramPaths.h"
#include "Relay/InfoRequestLimits.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string kDefaultCase = "NetworkingComponent(): Default case triggered.\n";
const std::string kCorrupted =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum.\n";

Packet Request(std::uint64_t nonce)
{
    Packet request;
    ServerInfo::MakeRequest(request, nonce);
    Vorn::NetworkingComponent::StampPacket(request, 0);
    return request;
}

// The next answer the socket receives, other datagrams (relays) skipped.
bool ReceiveAnswer(UdpTestSocket& socket, ServerInfo& info,
                   int timeoutMilliseconds = RunningServer::kTimeout)
{
    Packet answer;
    return ReceiveMatching(
        socket, answer,
        [&info](const Packet& packet)
        {
            return packet.GetHeader().messageType == MessageType::ServerInfo &&
                   HasValidChecksum(packet) && ServerInfo::ReadAnswer(packet, info);
        },
        timeoutMilliseconds);
}

// Whether a datagram waits on the socket, without waiting for one.
bool Waiting(const UdpTestSocket& socket)
{
    const Platform::SocketHandle handle = socket.Handle();
    bool readable = false;
    return Platform::SocketWaitReadable(&handle, &readable, 1, 0) > 0;
}

struct ListRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// ArenaClient --list with the arguments, without a display or saved settings.
ListRun List(const std::vector<std::string>& arguments)
{
    TempDirectory folder;
    TestProcess client;
    ListRun run;
    std::vector<std::string> all = {"--list"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    if (!client.Start(
            ProgramPaths::ArenaClient(), all,
            {{"DISPLAY", ""}, {"XDG_DATA_HOME", folder.Path()}, {"XDG_CONFIG_HOME", folder.Path()}},
            folder.Path() + "/out", folder.Path() + "/err"))
    {
        return run;
    }
    run.exitCode = client.WaitForExit(RunningServer::kTimeout);
    run.out = ReadWholeFile(folder.Path() + "/out");
    run.err = ReadWholeFile(folder.Path() + "/err");
    return run;
}
} // namespace

TEST(ServerInfoTest, AnswersTheAskerWithItsMatchAndListPrintsIt)
{
    RunningServer server;
    ASSERT_TRUE(
        server.Start({"--title", "Harbour", "--max-clients", "12", "--arena", "2000x1500"}));
    UdpTestSocket player;
    ASSERT_NE(server.Greet(player, 501), 0u);

    UdpTestSocket asker("127.0.0.2");
    ASSERT_TRUE(asker.SendPacket(Request(0xABCDEF0123456789ULL), server.Address()));
    ServerInfo info;
    ASSERT_TRUE(ReceiveAnswer(asker, info));
    EXPECT_EQ(info.nonce, 0xABCDEF0123456789ULL);
    EXPECT_EQ(info.title, "Harbour");
    EXPECT_EQ(info.players, 1u);
    EXPECT_EQ(info.maxClients, 12u);
    EXPECT_EQ(info.arenaWidth, 2000u);
    EXPECT_EQ(info.arenaHeight, 1500u);
    EXPECT_TRUE(std::regex_match(info.version, std::regex("[0-9]+(\\.[0-9]+)+"))) << info.version;
    // Asking is not playing: the table did not change, nothing was refused.
    // The console is written in batches: the greeting's line may lag.
    EXPECT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client connected."));
    EXPECT_EQ(CountOf(server.Out(), kConnectedLine), 1);
    EXPECT_EQ(CountOf(server.Err(), kDefaultCase), 0);

    const std::string port = std::to_string(server.Port());
    const ListRun found = List({"--server", "127.0.0.1:" + port, "--list-wait", "0.5"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_TRUE(std::regex_match(
        found.out, std::regex("Harbour\t127\\.0\\.0\\.1:" + port + "\t1/12\t[0-9]+ ms\n")))
        << found.out;

    // Where nothing listens, nothing answers.
    const ListRun none =
        List({"--server", "127.0.0.1:" + std::to_string(FreeLoopbackPort()), "--list-wait", "0.2"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "No games found on this network (UDP ports 15000-15009): is a Server "
                        "running with --bind 0.0.0.0, and does its firewall let UDP in?\n");
    EXPECT_EQ(server.Stop(), "");
}

// Everything that is not a well-formed request gets no answer: the one answer
// the asker receives is the one to the good request sent last.
TEST(ServerInfoTest, OnlyAWellFormedRequestIsAnswered)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    UdpTestSocket asker;
    const Packet good = Request(0x1122334455667788ULL);

    Packet wrongChecksum = good;
    wrongChecksum.GetBody().message[30] ^= 1;
    Packet otherText = Request(1);
    std::strcpy(otherText.GetBody().message, "server info requests");
    otherText.StampChecksum();
    Packet noNonce = MakeSentPacket(0, MessageType::ServerInfoRequest, "server info request", 1);
    Packet anAnswer;
    ServerInfo answer;
    answer.nonce = 7;
    answer.MakeAnswer(anAnswer);
    Vorn::NetworkingComponent::StampPacket(anAnswer, 0);

    struct Case
    {
        const char* name;
        const Packet& packet;
        int length;
    };
    // The short one first, cut inside its nonce: the rest of the record is
    // read as the zeros the server started with (after another datagram it
    // would be that one's bytes), so its checksum fails.
    const Case cases[] = {
        {"short", good, 72},
        {"wrong checksum", wrongChecksum, Packet::kWireSize},
        {"another text", otherText, Packet::kWireSize},
        {"no nonce", noNonce, Packet::kWireSize},
        {"an answer", anAnswer, Packet::kWireSize},
    };
    for (const Case& sent : cases)
    {
        ASSERT_TRUE(asker.SendBytes(sent.packet.Bytes(), sent.length, server.Address()))
            << sent.name;
    }
    ASSERT_TRUE(asker.SendPacket(Request(99), server.Address()));
    ServerInfo info;
    ASSERT_TRUE(ReceiveAnswer(asker, info));
    EXPECT_EQ(info.nonce, 99u) << "an answer to a datagram that was not a request";
    EXPECT_EQ(info.arenaWidth, 0u) << "no arena, no size";
    EXPECT_EQ(info.title, "Zentrofa");
    EXPECT_TRUE(asker.Receive(300).empty()) << "an answer to a datagram that was not a request";
    // Valid packets that are not requests take the default case, as any
    // unknown type; the good request does not.
    EXPECT_EQ(CountOf(server.Err(), kDefaultCase), 3) << server.Err();
    EXPECT_EQ(CountOf(server.Err(), kCorrupted), 2) << server.Err();
    EXPECT_EQ(server.Stop(), "");
}

// A paced flood of requests from one address while two players play: the
// answers stay within the burst and the rate, and every relay goes on.
TEST(ServerInfoTest, AFloodOfRequestsIsAnsweredWithinItsLimitsAndTheMatchGoesOn)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--quiet"}));
    UdpTestSocket ana;
    UdpTestSocket bo;
    const std::uint32_t anaEntity = server.Greet(ana, 11);
    ASSERT_NE(anaEntity, 0u);
    ASSERT_NE(server.Greet(bo, 12), 0u);
    UdpTestSocket flood("127.0.0.3");

    constexpr int kRequests = 1000;
    constexpr int kReportEvery = 10;
    int reports = 0;
    int relays = 0;
    int answers = 0;
    const auto drain = [&]
    {
        Packet packet;
        while (Waiting(bo) && bo.ReceivePacket(packet, 1000))
        {
            relays += packet.GetHeader().messageType == MessageType::PlayerPosition &&
                              packet.GetBody().playerUUID == 11
                          ? 1
                          : 0;
        }
        while (Waiting(flood) && !flood.Receive(1000).empty())
        {
            ++answers;
        }
        while (Waiting(ana) && !ana.Receive(1000).empty())
        {
        }
    };
    const auto start = std::chrono::steady_clock::now();
    for (int index = 0; index < kRequests; ++index)
    {
        ASSERT_TRUE(flood.SendPacket(Request(static_cast<std::uint64_t>(index)), server.Address()));
        if (index % kReportEvery == 0)
        {
            ++reports;
            ASSERT_TRUE(server.Report(ana, 11, static_cast<std::uint32_t>(reports + 1), anaEntity,
                                      static_cast<float>(reports)));
        }
        // About 500 requests a second, for two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        drain();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The last ones still on their way.
    WaitUntil(
        [&]
        {
            drain();
            return relays >= reports;
        },
        2000);
    drain();

    std::cout << "[ figures  ] " << kRequests << " requests in " << seconds
              << " s from one address: " << answers << " answered; " << reports
              << " reports of a player, " << relays << " relayed to the other (" << reports - relays
              << " lost)" << std::endl;
    EXPECT_GE(answers, 20);
    EXPECT_LE(answers, 20 + static_cast<int>(10.0 * seconds) + 1);
    EXPECT_EQ(relays, reports);
    EXPECT_EQ(CountOf(server.Err(), kDefaultCase), 0);
    EXPECT_EQ(server.Stop(), "");
}

TEST(InfoRequestLimitsTest, ABurstThenTheRatePerAddressAndInAll)
{
    InfoRequestLimits limits;
    constexpr std::uint32_t kStart = 4000000000u; // across the clock's wrap-around
    const auto takes = [&](std::uint32_t ip, std::uint32_t now, int count)
    {
        int taken = 0;
        for (int index = 0; index < count; ++index)
        {
            taken += limits.Take(ip, now) ? 1 : 0;
        }
        return taken;
    };
    EXPECT_EQ(takes(1, kStart, 30), 20);
    EXPECT_EQ(takes(1, kStart + 99, 1), 0);
    EXPECT_EQ(takes(1, kStart + 100, 5), 1);
    // The common bucket of 200, refilled by 20 in those 100 ms, held 199:
    // ten more addresses empty it.
    for (std::uint32_t ip = 2; ip <= 11; ++ip)
    {
        EXPECT_EQ(takes(ip, kStart + 100, 20), ip == 11 ? 19 : 20) << ip;
    }
    EXPECT_EQ(takes(12, kStart + 100, 1), 0) << "the common bucket is empty";
    EXPECT_EQ(takes(12, kStart + 105, 2), 1) << "one more every 5 ms in all";
    // Long after: each address back to its burst, no more.
    EXPECT_EQ(takes(1, kStart + 600000000u, 30), 20);

    // Addresses without end: the remembered ones stay bounded, and
    // newcomers are taken again once the old buckets are full again.
    InfoRequestLimits many;
    for (std::uint32_t ip = 1; ip <= InfoRequestLimits::kMostSources + 1000; ++ip)
    {
        many.Take(ip, 1000 + ip / 200 * 5);
    }
    EXPECT_LE(many.SourceCount(), InfoRequestLimits::kMostSources);
    EXPECT_TRUE(many.Take(0xFFFFFFF0u, 100000));
}
