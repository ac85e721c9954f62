// Relaying by nearness on the real Server: test players stand where their
// reports say, and each case is a sender and an observer at chosen places.
// Near observers get every report of the sender, far ones at most one a
// second; the sender always gets its own.
#include "Net/ReportExtension.h"
#include "RunningServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Reports each sender sends, 25 ms apart.
constexpr int kReports = 16;

struct NearnessCase
{
    const char* name;
    // False: the observer greets and never reports.
    bool observerReports;
    float observerX;
    float observerY;
    float senderX;
    float senderY;
    bool withShot;
    bool near;
};

struct NearnessTable
{
    std::vector<std::string> arguments;
    std::vector<NearnessCase> cases;
};

void PrintTo(const NearnessTable& table, std::ostream* stream)
{
    for (const std::string& argument : table.arguments)
    {
        *stream << argument << ' ';
    }
}

Packet ReportPacket(std::uint64_t id, std::uint32_t number, std::uint32_t entity, float x, float y,
                    bool withShot)
{
    Packet packet = MakeSentPacket(id, MessageType::PlayerPosition, "Player position update",
                                   number, entity, id, x, y);
    if (withShot)
    {
        ReportExtension extension;
        extension.hasShots = true;
        ShotReport shot;
        shot.id = number;
        shot.spawn = Vector2<float>(x, y);
        shot.direction = Vector2<float>(1.0f, 0.0f);
        extension.shots.push_back(shot);
        EXPECT_TRUE(extension.WriteTo(packet));
        packet.StampChecksum();
    }
    return packet;
}

bool IsReportOf(const Packet& packet, std::uint64_t id)
{
    return packet.GetHeader().messageType == MessageType::PlayerPosition &&
           packet.GetBody().playerUUID == id;
}

// Reports of the player that reach the socket before the time is out, or
// until count of them came.
int CountReportsOf(UdpTestSocket& socket, std::uint64_t id, int count, int milliseconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    int seen = 0;
    while (seen < count)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        Packet packet;
        if (left <= 0 || !socket.ReceivePacket(packet, static_cast<int>(left)))
        {
            break;
        }
        seen += IsReportOf(packet, id) ? 1 : 0;
    }
    return seen;
}

// The UDP datagrams on loopback from one port to another with their IP
// headers, as a raw socket sees them; needs the right to open one, which the
// test asks for and otherwise skips. The system filters them, so that other
// tests' traffic cannot fill the queue.
class RawUdpWatch
{
public:
    RawUdpWatch(std::uint16_t fromPort, std::uint16_t toPort)
        : descriptor(socket(AF_INET, SOCK_RAW, IPPROTO_UDP)), fromPort(fromPort), toPort(toPort)
    {
        sock_filter code[] = {
            BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),
            BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, fromPort, 0, 3),
            BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, toPort, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, 0xffff),
            BPF_STMT(BPF_RET | BPF_K, 0),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof(code) / sizeof(code[0])), code};
        if (descriptor >= 0 &&
            setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) != 0)
        {
            close(descriptor);
            descriptor = -1;
        }
    }
    ~RawUdpWatch()
    {
        if (descriptor >= 0)
        {
            close(descriptor);
        }
    }
    RawUdpWatch(const RawUdpWatch&) = delete;
    RawUdpWatch& operator=(const RawUdpWatch&) = delete;

    bool IsOpen() const { return descriptor >= 0; }

    // The next datagram from one port to another, IP header included; empty
    // when none came in time.
    std::vector<unsigned char> Next(int milliseconds)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        std::vector<unsigned char> datagram(70000);
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            pollfd ready{descriptor, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            {
                return {};
            }
            const ssize_t length = recv(descriptor, datagram.data(), datagram.size(), 0);
            if (length < 20)
            {
                continue;
            }
            const std::size_t header = static_cast<std::size_t>(datagram[0] & 0x0f) * 4;
            if (static_cast<std::size_t>(length) < header + 8 ||
                (datagram[header] << 8 | datagram[header + 1]) != fromPort ||
                (datagram[header + 2] << 8 | datagram[header + 3]) != toPort)
            {
                continue;
            }
            datagram.resize(static_cast<std::size_t>(length));
            return datagram;
        }
    }

private:
    int descriptor;
    std::uint16_t fromPort;
    std::uint16_t toPort;
};

struct Pair
{
    UdpTestSocket observer;
    UdpTestSocket sender;
    std::uint32_t observerEntity = 0;
    std::uint32_t senderEntity = 0;
};

class ServerNearbyTest : public ::testing::TestWithParam<NearnessTable>
{
protected:
    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    RunningServer server;
};
} // namespace

// Every pair on one server at once; a pair's copies are told apart by the
// sender's id.
TEST_P(ServerNearbyTest, NearGetsEveryReportFarAtMostOneASecond)
{
    const NearnessTable& table = GetParam();
    ASSERT_TRUE(server.Start(table.arguments));
    const std::size_t count = table.cases.size();
    std::vector<std::unique_ptr<Pair>> pairs;
    for (std::size_t index = 0; index < count; ++index)
    {
        const NearnessCase& nearness = table.cases[index];
        auto pair = std::make_unique<Pair>();
        const std::uint64_t observerID = 100 + 2 * index;
        pair->observerEntity = server.Greet(pair->observer, observerID);
        pair->senderEntity = server.Greet(pair->sender, observerID + 1);
        ASSERT_NE(pair->observerEntity, 0u);
        ASSERT_NE(pair->senderEntity, 0u);
        if (nearness.observerReports)
        {
            ASSERT_TRUE(server.Report(pair->observer, observerID, 2, pair->observerEntity,
                                      nearness.observerX, nearness.observerY));
            Packet own;
            ASSERT_TRUE(
                ReceiveMatching(pair->observer, own,
                                [&](const Packet& packet)
                                { return IsReportAt(packet, observerID, nearness.observerX); }))
                << nearness.name;
        }
        pairs.push_back(std::move(pair));
    }
    const Clock::time_point start = Clock::now();
    for (int report = 0; report < kReports; ++report)
    {
        for (std::size_t index = 0; index < count; ++index)
        {
            const NearnessCase& nearness = table.cases[index];
            ASSERT_TRUE(pairs[index]->sender.SendPacket(
                ReportPacket(101 + 2 * index, static_cast<std::uint32_t>(report + 2),
                             pairs[index]->senderEntity, nearness.senderX, nearness.senderY,
                             nearness.withShot),
                server.Address()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    for (std::size_t index = 0; index < count; ++index)
    {
        const NearnessCase& nearness = table.cases[index];
        SCOPED_TRACE(nearness.name);
        const std::uint64_t senderID = 101 + 2 * index;
        EXPECT_EQ(CountReportsOf(pairs[index]->sender, senderID, kReports, RunningServer::kTimeout),
                  kReports)
            << "the sender's own copies";
        if (nearness.near)
        {
            EXPECT_EQ(
                CountReportsOf(pairs[index]->observer, senderID, kReports, RunningServer::kTimeout),
                kReports);
        }
    }
    // What reached the far observers in a window of under two seconds.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1500));
    for (std::size_t index = 0; index < count; ++index)
    {
        const NearnessCase& nearness = table.cases[index];
        if (!nearness.near)
        {
            SCOPED_TRACE(nearness.name);
            EXPECT_LE(CountReportsOf(pairs[index]->observer, 101 + 2 * index, kReports, 50), 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerNearbyTest,
    ::testing::Values(
        NearnessTable{{"--arena", "5000x5000", "--nearby", "600"},
                      {
                          {"near", true, 1000, 1000, 1400, 1300, false, true},
                          {"on the boundary", true, 1000, 1000, 1600, 1000, false, true},
                          {"just beyond", true, 1000, 1000, 1000, 1601, false, false},
                          {"a shot reaches R + 900", true, 3000, 3000, 3000, 4500, true, true},
                          {"beyond a shot's reach", true, 3000, 3000, 4501, 3000, true, false},
                          {"no report yet", false, 0, 0, 2000, 2000, false, false},
                          {"outside the arena", true, -300, 100, 100, 100, false, true},
                          {"far outside the arena", true, -9000, 100, 100, 100, false, false},
                      }},
        NearnessTable{{"--arena", "200x200", "--nearby", "100", "--quiet"},
                      {
                          {"the smallest R", true, 50, 50, 150, 50, false, true},
                          {"beyond the smallest R", true, 50, 50, 50, 151, false, false},
                      }},
        NearnessTable{{"--arena", "100000x100000", "--nearby", "100000", "--quiet"},
                      {
                          {"the largest R", true, 0, 0, 100000, 0, false, true},
                          {"beyond the largest R", true, -1, 0, 100000, 0, false, false},
                      }}));

// A far observer hears of the sender once a second, then, once it walks
// into range, of every report.
TEST(ServerNearbyWalkTest, AFarPlayerHearsOnceASecondThenEveryReportOnceNear)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--arena", "5000x5000", "--nearby", "600"}));
    UdpTestSocket observer;
    UdpTestSocket sender;
    const std::uint32_t observerEntity = server.Greet(observer, 1);
    const std::uint32_t senderEntity = server.Greet(sender, 2);
    ASSERT_TRUE(server.Report(observer, 1, 2, observerEntity, 1000.0f, 1000.0f));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(observer, packet,
                                [](const Packet& seen) { return IsReportAt(seen, 1, 1000.0f); }));

    // 3.5 s of reports from far away, 10 a second.
    std::vector<Clock::time_point> arrivals;
    std::uint32_t number = 2;
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(3500))
    {
        ASSERT_TRUE(server.Report(sender, 2, number++, senderEntity, 3000.0f, 1000.0f));
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(100);
        while (Clock::now() < next)
        {
            Packet seen;
            if (observer.ReceivePacket(seen, 10) && IsReportOf(seen, 2))
            {
                arrivals.push_back(Clock::now());
            }
        }
    }
    ASSERT_GE(arrivals.size(), 2u);
    EXPECT_LE(arrivals.size(), 4u) << "more than one far copy a second";
    arrivals.insert(arrivals.begin(), start);
    arrivals.push_back(Clock::now());
    for (std::size_t index = 1; index < arrivals.size(); ++index)
    {
        EXPECT_LE(arrivals[index] - arrivals[index - 1], std::chrono::seconds(3));
    }

    // Within 600 once the server has its new place.
    ASSERT_TRUE(server.Report(observer, 1, 3, observerEntity, 2500.0f, 1000.0f));
    ASSERT_TRUE(ReceiveMatching(observer, packet,
                                [](const Packet& seen) { return IsReportAt(seen, 1, 2500.0f); }));
    for (int report = 0; report < kReports; ++report)
    {
        ASSERT_TRUE(server.Report(sender, 2, number++, senderEntity, 3000.0f, 1000.0f));
    }
    EXPECT_EQ(CountReportsOf(observer, 2, kReports, RunningServer::kTimeout), kReports);
    EXPECT_EQ(server.Stop(), "");
}

// Relaying by nearness, the Server's datagrams leave with the don't-fragment
// flag whatever the path, so the system gives them no identity for
// fragments (a zero one) instead of drawing one for each copy; relaying
// every report to everyone, they leave as they always did, with drawn
// identities. Either way each datagram is one whole packet.
TEST(ServerNearbyWireTest, CopiesCarryNoFragmentIdentityOnlyByNearness)
{
    struct WireCase
    {
        std::vector<std::string> arguments;
        bool byNearness;
    };
    const WireCase cases[] = {
        {{"--arena", "5000x5000", "--nearby", "600", "--quiet"}, true},
        {{"--arena", "5000x5000", "--nearby", "600"}, true},
        {{"--arena", "5000x5000", "--quiet"}, false},
        {{}, false},
    };
    for (const WireCase& wire : cases)
    {
        RunningServer server;
        ASSERT_TRUE(server.Start(wire.arguments));
        UdpTestSocket player;
        RawUdpWatch watch(server.Port(), player.LocalPort());
        if (!watch.IsOpen())
        {
            GTEST_SKIP() << "no raw socket here (errno " << errno << ")";
        }
        const std::uint32_t entity = server.Greet(player, 7);
        ASSERT_NE(entity, 0u);
        ASSERT_TRUE(server.Report(player, 7, 2, entity, 100.0f, 100.0f));
        // The Welcome, then the report's copy: all the Server sends goes
        // through its one socket.
        int identities = 0;
        for (int datagram = 0; datagram < 2; ++datagram)
        {
            const std::vector<unsigned char> seen = watch.Next(RunningServer::kTimeout);
            ASSERT_FALSE(seen.empty()) << wire.arguments.size() << " arguments";
            const std::size_t header = static_cast<std::size_t>(seen[0] & 0x0f) * 4;
            EXPECT_EQ(seen.size(), header + 8 + Packet::kWireSize);
            const bool dontFragment = (seen[6] & 0x40) != 0;
            const bool identity = seen[4] != 0 || seen[5] != 0;
            if (wire.byNearness)
            {
                EXPECT_TRUE(dontFragment) << wire.arguments.size() << " arguments";
                EXPECT_FALSE(identity) << wire.arguments.size() << " arguments";
            }
            identities += identity ? 1 : 0;
        }
        // Drawn, an identity is zero once in 65,536.
        if (!wire.byNearness)
        {
            EXPECT_GT(identities, 0) << wire.arguments.size() << " arguments";
        }
        Packet received;
        EXPECT_TRUE(ReceiveMatching(
            player, received, [](const Packet& seen) { return IsReportAt(seen, 7, 100.0f); }));
        EXPECT_EQ(server.Stop(), "");
    }
}
