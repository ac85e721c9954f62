// A player whose address changes in the middle of a match, as when a NAT
// renews its mapping: the real ArenaClient, quiet, so that every report
// leaves from its long-lived socket with its session token, plays against the
// real Server through the proxy, which then moves the client's socket towards
// the server to a new port. The old port falls silent, as behind most NATs,
// or is closed, so that the system tells the server so. A crafted player
// greeted straight at the server keeps reporting, so that relays keep going
// to the client, and watches what the server sends on.
#include "LossyProxy.h"
#include "Net/Packet.h"
#include "Net/SessionToken.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>

namespace
{
constexpr std::uint64_t kObserverID = 0x0B5E;
constexpr int kTimeout = 30000;
// The observer's reports: often enough that relays reach the client's old
// port before its next report has moved it.
constexpr int kObserverReportEvery = 200;
const std::string kMoved = "NetworkingComponentServer(): Client moved.\n";
const std::string kReceived = "NetworkingComponentServer(): Player position received. \n";

// What went through the proxy, seen on its thread.
struct Traffic
{
    std::uint64_t clientID = 0;
    std::uint64_t token = 0;
    int greetings = 0;
    // Datagrams after the Welcome, and those of them with the token, flagged
    // as from the long-lived socket.
    int afterWelcome = 0;
    int withToken = 0;
};

// The crafted player: reports now and then, and counts what it hears of the
// client.
struct Observer
{
    UdpTestSocket socket;
    std::uint32_t entity = 0;
    std::uint32_t number = 1;
    std::chrono::steady_clock::time_point nextReport{};
    int clientReports = 0;
    int leaveNotices = 0;
    int copiesWithToken = 0;

    void Step(RunningServer& server, std::uint64_t clientID, std::uint64_t token)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextReport)
        {
            ++number;
            server.Report(socket, kObserverID, number, entity, static_cast<float>(number));
            nextReport = now + std::chrono::milliseconds(kObserverReportEvery);
        }
        for (Packet packet; socket.ReceivePacket(packet, 20);)
        {
            if (packet.GetBody().playerUUID != clientID)
            {
                continue;
            }
            copiesWithToken += token != 0 && HoldsBytesOf(packet, token) ? 1 : 0;
            const MessageType type = packet.GetHeader().messageType;
            clientReports += type == MessageType::PlayerPosition ? 1 : 0;
            leaveNotices += type == MessageType::Disconnect ? 1 : 0;
        }
    }
};

class RoamingClientTest : public ::testing::TestWithParam<LossyProxy::OldUpstream>
{
};
} // namespace

TEST_P(RoamingClientTest, AQuietClientWhoseSocketChangesPortIsFollowedAndKeepsPlaying)
{
    XvfbDisplay display;
    ASSERT_TRUE(display.IsReady());
    RunningServer server;
    ASSERT_TRUE(server.Start());
    std::mutex trafficMutex;
    Traffic traffic; // guarded by trafficMutex
    const auto tap = [&](LossyProxy::Direction direction, std::uint64_t id,
                         const unsigned char* data, int length)
    {
        if (length != Packet::kWireSize)
        {
            return;
        }
        Packet packet;
        packet.CopyFrom(data, length);
        const MessageType type = packet.GetHeader().messageType;
        SessionToken section;
        const bool carries = SessionToken::ReadFrom(packet, section) == RecordReader::Result::Read;
        const std::lock_guard<std::mutex> lock(trafficMutex);
        if (direction == LossyProxy::Direction::ToClient)
        {
            if (type == MessageType::Welcome && carries)
            {
                traffic.token = section.value;
            }
            return;
        }
        traffic.clientID = id;
        traffic.greetings += type == MessageType::Hello ? 1 : 0;
        if (traffic.token != 0)
        {
            ++traffic.afterWelcome;
            traffic.withToken +=
                carries && section.value == traffic.token && section.FromLongLivedSocket() ? 1 : 0;
        }
    };
    const auto seen = [&]
    {
        const std::lock_guard<std::mutex> lock(trafficMutex);
        return traffic;
    };
    LossyProxy proxy(LossyProxy::BothWays(LossyProxy::Profile::Clean));
    ASSERT_TRUE(proxy.Start(server.Address(), tap));

    Observer observer;
    observer.entity = server.Greet(observer.socket, kObserverID);
    ASSERT_NE(observer.entity, 0u);
    RunningClient client("roaming");
    ASSERT_TRUE(client.StartFor(proxy.Port(), {"--quiet", "--name", "Roamer"}));
    ASSERT_TRUE(client.WaitForLog(RunningClient::kConnectedLogLine)) << client.Err();
    const auto playUntil = [&](const std::function<bool()>& done)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeout);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const Traffic now = seen();
            observer.Step(server, now.clientID, now.token);
            if (done())
            {
                return true;
            }
        }
        return false;
    };
    // Both hear each other before the move.
    ASSERT_TRUE(playUntil(
        [&] { return observer.clientReports >= 2 && CountOf(client.Log(), kReceived) >= 2; }))
        << "before the move: the observer heard " << observer.clientReports << " report(s)";
    const Traffic before = seen();
    ASSERT_NE(before.token, 0u) << "the Welcome carried no token";
    const int reportsBefore = observer.clientReports;
    const int receivedBefore = CountOf(client.Log(), kReceived);

    const std::uint16_t newPort = proxy.SwitchUpstream(before.clientID, GetParam());
    ASSERT_NE(newPort, 0u);
    std::cout << "[ figures  ] the client's port towards the server is now " << newPort
              << std::endl;
    // The server follows it: the observer hears it on, and it hears the
    // observer at its new port.
    EXPECT_TRUE(playUntil(
        [&]
        {
            return CountOf(server.Out(), kMoved) >= 1 &&
                   observer.clientReports >= reportsBefore + 3 &&
                   CountOf(client.Log(), kReceived) >= receivedBefore + 10;
        }))
        << "after the move: the observer heard " << observer.clientReports - reportsBefore
        << " more report(s), the client " << CountOf(client.Log(), kReceived) - receivedBefore
        << " more";

    const Traffic after = seen();
    const std::string out = server.Out();
    EXPECT_EQ(CountOf(out, kMoved), 1);
    for (const char* line : {"NetworkingComponentServer(): Client unreachable.",
                             "NetworkingComponentServer(): Client disconnected.",
                             "NetworkingComponentServer(): Client timed out.",
                             "NetworkingComponentServer(): [REJECTED]"})
    {
        EXPECT_EQ(CountOf(out, line), 0) << line;
    }
    EXPECT_EQ(observer.leaveNotices, 0) << "the others were told the client left";
    EXPECT_EQ(after.greetings, before.greetings) << "the client had to greet again";
    EXPECT_EQ(observer.copiesWithToken, 0) << "a copy the server sent on carries the token";
    EXPECT_GT(after.afterWelcome, before.afterWelcome);
    EXPECT_EQ(after.withToken, after.afterWelcome)
        << "a datagram of the quiet client lacked its token or the long-lived flag";
    std::cout << "[ figures  ] the observer heard " << reportsBefore
              << " report(s) before the move, " << observer.clientReports - reportsBefore
              << " after; the client heard " << receivedBefore << " and "
              << CountOf(client.Log(), kReceived) - receivedBefore << "; " << after.afterWelcome
              << " datagram(s) of the client after its Welcome, " << after.withToken
              << " with the token; proxy " << proxy.Summary() << std::endl;
    EXPECT_TRUE(client.IsRunning());
    EXPECT_EQ(client.Stop(), "");
    proxy.Stop();
    EXPECT_EQ(server.Stop(), "");
}

INSTANTIATE_TEST_SUITE_P(OldPortSilent, RoamingClientTest,
                         ::testing::Values(LossyProxy::OldUpstream::Silent));
// The relays sent to the old port before the client's next report meet the
// closed port: the server stops sending there and waits for the client to
// say where it is, which its next report from the new port does.
INSTANTIATE_TEST_SUITE_P(OldPortClosed, RoamingClientTest,
                         ::testing::Values(LossyProxy::OldUpstream::Closed));
