// The soak: the real Server with 32 simulated players on loopback, for about a
// minute at a rate the sanitizer build holds, or as long and as hard as
// ZENTROFA_SOAK_SECONDS and ZENTROFA_SOAK_HZ ask. The players greet until
// welcomed, move, stand still, leave and come back, and one datagram in
// twenty that they send on the move is malformed or forged from another
// loopback address. What is asserted holds whatever the machine's speed; how
// much got through is printed.
#include "MalformedDatagrams.h"
#include "Net/MessageOrder.h"
#include "Platform/PlatformSocket.h"
#include "RunningServer.h"
#include "SoakClient.h"
#include "SoakLoad.h"
#include "SoakShared.h"
#include "TempDirectory.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kClients = 32;
constexpr int kTimeout = 20000;
// The longest the loop waits for a datagram before it looks at the clock.
constexpr int kLongestWait = 20;
constexpr std::uint64_t kFirstID = 0x50A4000000000001ULL;
constexpr std::uint64_t kNewcomerID = 0x50A4FFFFFFFFFFFFULL;

const std::string kSizeLine = "NetworkingComponent(): Message of size 1056 bytes received. \n";
const std::string kDumpLine = "========= [RECEIVE] ========== \n";
const std::string kCorruptedLine =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum. \n";

// The server's log, older rotated pieces first if there are any. Once it has
// been rotated, the oldest pieces may be gone and the oldest one left may
// begin inside a datagram's lines: the log then starts at the first size line.
std::string ReadServerLog(const RunningServer& server, bool& rotated)
{
    std::string log;
    rotated = false;
    for (int piece = 9; piece >= 1; --piece)
    {
        const std::string path = server.LogPath() + "." + std::to_string(piece);
        if (std::filesystem::exists(path))
        {
            log += ReadWholeFile(path);
            rotated = true;
        }
    }
    log += server.Log();
    if (rotated)
    {
        const std::size_t first = log.find(kSizeLine);
        log = first == std::string::npos ? std::string() : log.substr(first);
    }
    return log;
}

// What the leave notices and the datagrams received after leaving show.
struct LeavingCheck
{
    // Notices of a leave that did not happen: no Disconnect was sent for
    // that stay before the notice came.
    int unfounded = 0;
    // Notices of one leave that reached the same client more than once.
    int repeated = 0;
    // Datagrams received after leaving that the server sent after its first
    // notice of the leave: after it had taken the Disconnect.
    int sentAfterLeaving = 0;
    int checked = 0;
    // Received after a leave that no client heard of: nothing to check by.
    int unchecked = 0;
};

LeavingCheck CheckLeaving(const std::vector<std::unique_ptr<SoakClient>>& clients,
                          const std::vector<SoakShared::Notice>& notices)
{
    LeavingCheck check;
    std::map<std::uint64_t, const SoakClient*> byID;
    for (const std::unique_ptr<SoakClient>& client : clients)
    {
        byID[client->Id()] = client.get();
    }
    std::map<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>, int> perReceiver;
    std::map<std::pair<std::uint64_t, std::uint32_t>, std::uint32_t> firstNotice;
    for (const SoakShared::Notice& notice : notices)
    {
        const auto player = byID.find(notice.player);
        if (player == byID.end())
        {
            ++check.unfounded;
            continue;
        }
        const auto left = player->second->LeftAt().find(notice.entityID);
        if (left == player->second->LeftAt().end() || left->second > notice.at)
        {
            ++check.unfounded;
            continue;
        }
        if (++perReceiver[{notice.receiver, notice.player, notice.entityID}] > 1)
        {
            ++check.repeated;
        }
        const auto stay = std::make_pair(notice.player, notice.entityID);
        const auto first = firstNotice.find(stay);
        if (first == firstNotice.end() || IsNewer(first->second, notice.serverNumber))
        {
            firstNotice[stay] = notice.serverNumber;
        }
    }
    for (const std::unique_ptr<SoakClient>& client : clients)
    {
        for (const SoakClient::AfterLeaving& late : client->ReceivedAfterLeaving())
        {
            const auto first = firstNotice.find({client->Id(), late.entityID});
            if (first == firstNotice.end())
            {
                ++check.unchecked;
            }
            else if (IsNewer(late.serverNumber, first->second))
            {
                ++check.sentAfterLeaving;
            }
            else
            {
                ++check.checked;
            }
        }
    }
    return check;
}

void Figure(const std::string& text)
{
    std::cout << "[ figures  ] " << text << std::endl;
}

class SoakTest : public ::testing::Test
{
protected:
    // A socket of the test and whose it is: a client's own, a client's side
    // socket, or a forger's (no client).
    struct Owner
    {
        SoakClient* client = nullptr;
        bool side = false;
    };

    void SetUp() override
    {
        load = SoakLoad::FromEnvironment();
        ASSERT_EQ(load.problem, "");
        ASSERT_TRUE(server.Start({}, SmallSanitizerQuarantine()));
        ASSERT_TRUE(ReadUdpSocketCounters(server.Address()).found);
        shared.server = server.Address();
        for (const char* address : {"127.0.0.2", "127.0.0.3"})
        {
            shared.forgers.push_back(std::make_unique<UdpTestSocket>(address));
            ASSERT_TRUE(shared.forgers.back()->IsOpen()) << address;
            Add(*shared.forgers.back(), {});
        }
        const Clock::time_point now = Clock::now();
        for (int index = 0; index < kClients; ++index)
        {
            const std::uint64_t id = kFirstID + static_cast<std::uint64_t>(index);
            const float tag = static_cast<float>(index + 1);
            shared.tags[id] = tag;
            // First greetings spread over a second.
            clients.push_back(std::make_unique<SoakClient>(
                id, tag, index % 4 == 3, 1000u + static_cast<unsigned>(index), load.hz,
                now + milliseconds(1000 * index / kClients)));
            SoakClient& client = *clients.back();
            ASSERT_TRUE(client.IsOpen());
            Add(client.Socket(), {&client, false});
            if (client.SideSocket() != nullptr)
            {
                Add(*client.SideSocket(), {&client, true});
            }
        }
        readable = std::make_unique<bool[]>(handles.size());
    }

    void Add(UdpTestSocket& socket, Owner owner)
    {
        sockets.push_back(&socket);
        handles.push_back(socket.Handle());
        owners.push_back(owner);
    }

    // Sends what is due, then takes one datagram from each socket that has
    // one, after waiting a little if none has.
    void Pump()
    {
        const Clock::time_point now = Clock::now();
        Clock::time_point due = now + milliseconds(kLongestWait);
        for (const std::unique_ptr<SoakClient>& client : clients)
        {
            client->Act(now, shared);
            due = std::min(due, client->NextDue());
        }
        const long long wait = std::clamp<long long>(
            std::chrono::duration_cast<milliseconds>(due - Clock::now()).count(), 0, kLongestWait);
        const int count = static_cast<int>(handles.size());
        if (Platform::SocketWaitReadable(handles.data(), readable.get(), count,
                                         static_cast<int>(wait)) <= 0)
        {
            return;
        }
        for (int index = 0; index < count; ++index)
        {
            if (!readable[index])
            {
                continue;
            }
            Platform::SocketAddress from{};
            const int length =
                Platform::SocketReceiveFrom(handles[index], buffer, sizeof(buffer), &from);
            if (length < 0)
            {
                continue;
            }
            ++received;
            const Owner& owner = owners[index];
            if (owner.client == nullptr)
            {
                ++receivedByForgers;
                continue;
            }
            owner.client->Take(buffer, length, from, owner.side, Clock::now(), shared);
        }
    }

    template <typename Condition> bool PumpUntil(Condition condition)
    {
        const Clock::time_point deadline = Clock::now() + milliseconds(kTimeout);
        while (!condition())
        {
            if (Clock::now() >= deadline)
            {
                return condition();
            }
            Pump();
        }
        return true;
    }

    // Datagrams that reached a socket of the test whose queue was full.
    std::uint64_t Drops() const
    {
        std::uint64_t drops = 0;
        for (const UdpTestSocket* socket : sockets)
        {
            drops += ReadUdpSocketCounters(socket->LocalAddress()).drops;
        }
        return drops;
    }

    SoakLoad load;
    RunningServer server;
    SoakShared shared;
    std::vector<std::unique_ptr<SoakClient>> clients;
    std::vector<UdpTestSocket*> sockets;
    std::vector<Platform::SocketHandle> handles;
    std::vector<Owner> owners;
    std::unique_ptr<bool[]> readable;
    unsigned char buffer[2048] = {};
    std::uint64_t received = 0;
    std::uint64_t receivedByForgers = 0;
};

TEST_F(SoakTest, ThirtyTwoPlayersComeAndGoAmongMalformedDatagrams)
{
    const Clock::time_point begun = Clock::now();
    const int descriptorsAtStart = CountOpenDescriptors(server.Pid());
    const long memoryAtStart = ResidentKilobytes(server.Pid());
    ASSERT_GT(descriptorsAtStart, 0);

    const Clock::time_point end = begun + std::chrono::seconds(load.seconds);
    while (Clock::now() < end)
    {
        Pump();
    }
    for (const std::unique_ptr<SoakClient>& client : clients)
    {
        client->Stop();
    }

    // Once the server has taken in all that was queued for it, a repeated
    // greeting is answered after everything else, and the server's number
    // on the answer counts every datagram it ever sent.
    ASSERT_TRUE(PumpUntil([&] { return ReadUdpSocketCounters(server.Address()).queuedBytes == 0; }))
        << "the server no longer reads its socket";
    const auto prober = std::find_if(clients.begin(), clients.end(),
                                     [](const auto& client) { return client->IsWelcomed(); });
    ASSERT_NE(prober, clients.end()) << "no client is welcomed at the end";
    (*prober)->SendProbe(shared);
    ASSERT_TRUE(PumpUntil([&] { return (*prober)->ProbeAnswer() != 0; }))
        << "the server did not answer a repeated greeting";
    const std::uint32_t serverSent = (*prober)->ProbeAnswer();
    // Each of them reached a socket of the test, or was dropped there. The
    // server counts on 32 bits.
    const auto accounted = [&] { return static_cast<std::uint32_t>(received + Drops()); };
    PumpUntil([&] { return accounted() == serverSent; });
    const std::uint64_t drops = Drops();
    EXPECT_EQ(accounted(), serverSent) << "the server sent datagrams elsewhere";
    EXPECT_EQ(receivedByForgers, 0u) << "the server sent to an address that only forged";

    const int descriptorsAtEnd = CountOpenDescriptors(server.Pid());
    const long memoryAtEnd = ResidentKilobytes(server.Pid());
    const double serverSeconds = CpuSeconds(server.Pid());
    EXPECT_LE(descriptorsAtEnd, descriptorsAtStart + 2);

    UdpTestSocket newcomer;
    EXPECT_NE(server.Greet(newcomer, kNewcomerID), 0u) << "the server no longer answers";
    const std::uint64_t serverDrops = ReadUdpSocketCounters(server.Address()).drops;
    EXPECT_EQ(server.Stop(), "");

    SoakClient::Sent sent;
    SoakClient::Heard heard;
    int unwelcomed = 0;
    int arrivedLate = 0;
    std::string wentBackExample;
    for (const std::unique_ptr<SoakClient>& client : clients)
    {
        sent += client->GetSent();
        heard += client->GetHeard();
        arrivedLate += client->ArrivedLate();
        if (wentBackExample.empty())
        {
            wentBackExample = client->WentBackExample();
        }
        unwelcomed += client->Stays().empty() ? 1 : 0;
    }
    EXPECT_EQ(unwelcomed, 0) << "clients never welcomed";
    EXPECT_EQ(heard.wentBack, 0) << "relays went back, the first: " << wentBackExample;
    EXPECT_EQ(heard.wrongTag, 0) << "relays carried another player's report";
    EXPECT_EQ(heard.damaged, 0) << "datagrams from the server were not one valid packet";
    EXPECT_EQ(heard.foreignSource, 0) << "datagrams came from elsewhere than the bound socket";
    EXPECT_EQ(heard.unexpectedType, 0);
    EXPECT_EQ(heard.beforeGreeting, 0) << "datagrams reached clients that had not greeted";
    EXPECT_EQ(heard.onSideSocket, 0) << "datagrams reached sockets that only sent reports";

    // A client that left may still receive what the server sent before it
    // took the Disconnect, and so before its first notice to the others;
    // nothing after.
    const LeavingCheck leaving = CheckLeaving(clients, shared.notices);
    EXPECT_EQ(leaving.unfounded, 0) << "players were said to leave who had not";
    EXPECT_EQ(leaving.repeated, 0) << "a leave was told twice to the same client";
    EXPECT_EQ(leaving.sentAfterLeaving, 0) << "the server kept sending to clients that had left";

    // The soak did what it says.
    EXPECT_GT(sent.disconnects, 0);
    EXPECT_GT(sent.stays, kClients);
    EXPECT_GT(heard.notices, 0);
    std::string kinds;
    for (int kind = 0; kind < MalformedDatagrams::kKinds; ++kind)
    {
        const char* name = MalformedDatagrams::Name(static_cast<MalformedDatagrams::Kind>(kind));
        EXPECT_GT(sent.malformed[kind], 0) << name;
        kinds += std::string(kinds.empty() ? "" : ", ") + name + " " +
                 std::to_string(sent.malformed[kind]);
    }

    // Each datagram the server took in wrote a size line, then its dump or
    // the corrupted line.
    bool rotated = false;
    const std::string log = ReadServerLog(server, rotated);
    const int sizeLines = CountOf(log, kSizeLine);
    const int dumps = CountOf(log, kDumpLine);
    const int corrupted = CountOf(log, kCorruptedLine);
    EXPECT_GT(sizeLines, 0);
    EXPECT_EQ(sizeLines, dumps + corrupted);
    // The newcomer's greeting too.
    const std::uint64_t sentToServer = static_cast<std::uint64_t>(sent.datagrams) + 1;
    if (!rotated)
    {
        EXPECT_EQ(static_cast<std::uint64_t>(sizeLines) + serverDrops, sentToServer)
            << "datagrams taken in without a size line, or counted twice";
    }

    const auto text = [](auto value) { return std::to_string(value); };
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    Figure(text(kClients) + " clients at " + text(load.hz) + " Hz for " + text(load.seconds) +
           " s; the test took " + text(seconds) + " s; the server used " + text(serverSeconds) +
           " s of processor time");
    Figure("sent to the server: " + text(sentToServer) + " datagrams; " + text(sent.greetings) +
           " greetings for " + text(sent.stays) + " stays, " + text(sent.reports) + " reports, " +
           text(sent.disconnects) + " Disconnects");
    Figure("malformed: " + text(sent.Malformed()) + " (" +
           text(100.0 * sent.Malformed() / std::max(1, sent.datagrams)) + " %): " + kinds);
    Figure("relays expected (by who had greeted when each report left, rosters included): " +
           text(sent.relaysExpected) + "; received: " + text(heard.relays) +
           "; after one the server sent later: " + text(arrivedLate));
    Figure("datagrams the server sent: " + text(serverSent) + "; received " + text(received) +
           ", dropped at full client queues " + text(drops) +
           "; dropped at the server's full queue: " + text(serverDrops));
    Figure("welcomes " + text(heard.welcomes) + ", greetings relayed " + text(heard.greetings) +
           ", leave notices " + text(heard.notices) +
           "; received after leaving: " + text(leaving.checked) + " checked, " +
           text(leaving.unchecked) + " with no notice to check by");
    Figure("server descriptors " + text(descriptorsAtStart) + " -> " + text(descriptorsAtEnd) +
           "; VmRSS " + text(memoryAtStart) + " kB -> " + text(memoryAtEnd) + " kB");
    Figure("log" + std::string(rotated ? " (rotated, from the first size line)" : "") + ": " +
           text(log.size()) + " bytes, " + text(sizeLines) + " size lines, " + text(dumps) +
           " dumps, " + text(corrupted) + " corrupted, " +
           text(CountOf(log, "NetworkingComponentServer(): Client connected. \n")) +
           " connected, " +
           text(CountOf(log, "NetworkingComponentServer(): Client disconnected. \n")) +
           " disconnected, " +
           text(CountOf(log, "NetworkingComponentServer(): Client already connected. \n")) +
           " already connected, " + text(CountOf(log, "[REJECTED]")) + " rejected");
}
} // namespace
