// The lossy proxy itself, against a stand-in server socket: what the scenarios
// that use it cannot show (a clean link, replies that follow the greeting,
// faults fixed by the seed).
#include "LossyProxy.h"
#include "TestProcess.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kTimeout = 10000;

std::vector<unsigned char> BytesOf(const Packet& packet)
{
    return std::vector<unsigned char>(packet.Bytes(), packet.Bytes() + Packet::kWireSize);
}

bool SamePort(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}

class LossyProxyTest : public ::testing::Test
{
protected:
    void Start(const LossyProxy::Settings& settings)
    {
        proxy = std::make_unique<LossyProxy>(settings);
        ASSERT_TRUE(server.IsOpen());
        ASSERT_TRUE(proxy->Start(server.LocalAddress()));
    }

    // The next datagram that reaches the stand-in server, and where from.
    std::vector<unsigned char> AtServer(Platform::SocketAddress* from = nullptr)
    {
        return server.Receive(kTimeout, from);
    }

    UdpTestSocket server;
    std::unique_ptr<LossyProxy> proxy;
};

TEST_F(LossyProxyTest, ZeroRatesForwardEverythingUnchangedBothWays)
{
    Start(LossyProxy::Settings{});
    UdpTestSocket first;
    UdpTestSocket second;
    const std::uint64_t firstID = 11;
    const std::uint64_t secondID = 22;
    ASSERT_TRUE(first.SendPacket(MakeSentPacket(firstID, MessageType::Hello, "hello", 1),
                                 proxy->Address()));
    ASSERT_TRUE(second.SendPacket(MakeSentPacket(secondID, MessageType::Hello, "hello", 1),
                                  proxy->Address()));
    Platform::SocketAddress firstUpstream{};
    Platform::SocketAddress secondUpstream{};
    ASSERT_EQ(AtServer(&firstUpstream),
              BytesOf(MakeSentPacket(firstID, MessageType::Hello, "hello", 1)));
    ASSERT_EQ(AtServer(&secondUpstream),
              BytesOf(MakeSentPacket(secondID, MessageType::Hello, "hello", 1)));
    // One port per client, neither the proxy's own nor the client's.
    EXPECT_FALSE(SamePort(firstUpstream, secondUpstream));
    EXPECT_FALSE(SamePort(firstUpstream, proxy->Address()));
    EXPECT_FALSE(SamePort(firstUpstream, first.LocalAddress()));

    // Interleaved, of every size a datagram may have, a header's worth and
    // more than a packet included; each reaches the other end as it left,
    // in the order it left, from the same port as its client's first.
    constexpr int kEach = 20;
    for (int index = 0; index < kEach; ++index)
    {
        for (const std::uint64_t id : {firstID, secondID})
        {
            Packet packet = MakeSentPacket(
                id, MessageType::PlayerPosition, "Player position update",
                static_cast<std::uint32_t>(index + 2), 7, id, static_cast<float>(index));
            std::vector<unsigned char> bytes = BytesOf(packet);
            bytes.resize(static_cast<std::size_t>(32 + index * 70),
                         static_cast<unsigned char>(index));
            UdpTestSocket& from = id == firstID ? first : second;
            ASSERT_TRUE(
                from.SendBytes(bytes.data(), static_cast<int>(bytes.size()), proxy->Address()));
            Platform::SocketAddress upstream{};
            EXPECT_EQ(AtServer(&upstream), bytes) << "datagram " << index << " of " << id;
            EXPECT_TRUE(SamePort(upstream, id == firstID ? firstUpstream : secondUpstream));

            // And back: what the server sends a client's port reaches that
            // client alone.
            std::vector<unsigned char> reply(bytes.rbegin(), bytes.rend());
            ASSERT_TRUE(server.SendBytes(reply.data(), static_cast<int>(reply.size()),
                                         id == firstID ? firstUpstream : secondUpstream));
            Platform::SocketAddress sender{};
            EXPECT_EQ(from.Receive(kTimeout, &sender), reply);
            EXPECT_TRUE(SamePort(sender, proxy->Address()));
        }
    }

    // A copy is counted just after it is sent, so it may arrive first: the
    // counts are read once the proxy's thread has ended.
    proxy->Stop();
    for (const LossyProxy::Direction direction :
         {LossyProxy::Direction::ToServer, LossyProxy::Direction::ToClient})
    {
        const LossyProxy::Counters count = proxy->Count(direction);
        const std::uint64_t expected =
            direction == LossyProxy::Direction::ToServer ? 2 + 2 * kEach : 2 * kEach;
        EXPECT_EQ(count.received, expected);
        EXPECT_EQ(count.forwarded, expected);
        EXPECT_EQ(count.dropped + count.duplicated + count.reordered + count.unroutable, 0u);
    }
}

// A client built to the rules reports from a new socket each time and hears
// only on the socket it greeted from; a client that greets again, as after a
// server restart, moves its replies to the new greeting's socket.
TEST_F(LossyProxyTest, RepliesGoWhereTheClientLastGreetedFrom)
{
    Start(LossyProxy::Settings{});
    const std::uint64_t id = 5;
    struct Step
    {
        const char* what;
        bool isHello;
        int sendFrom;
        int expectReplyAt;
    };
    // Sockets 0 to 4; before any Hello, replies go to the latest sender.
    const Step steps[] = {
        {"a report before any greeting", false, 0, 0},
        {"another report before any greeting", false, 1, 1},
        {"the greeting", true, 2, 2},
        {"a report from a new socket", false, 3, 2},
        {"a report from the first socket", false, 0, 2},
        {"a new greeting from elsewhere", true, 4, 4},
        {"a report after it", false, 1, 4},
    };
    UdpTestSocket sockets[5];
    Platform::SocketAddress upstream{};
    std::uint32_t number = 1;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const Packet sent = step.isHello
                                ? MakeSentPacket(id, MessageType::Hello, "hello", number++)
                                : MakeSentPacket(id, MessageType::PlayerPosition,
                                                 "Player position update", number++, 3, id);
        ASSERT_TRUE(sockets[step.sendFrom].SendPacket(sent, proxy->Address()));
        Platform::SocketAddress from{};
        ASSERT_EQ(AtServer(&from), BytesOf(sent));
        if (&step != &steps[0])
        {
            EXPECT_TRUE(SamePort(from, upstream)) << "one upstream port for the client";
        }
        upstream = from;

        const Packet reply = MakeSentPacket(0, MessageType::Welcome, "welcome", number, 3);
        ASSERT_TRUE(server.SendPacket(reply, upstream));
        // One copy only: where it lands is where every other reply would.
        EXPECT_EQ(sockets[step.expectReplyAt].Receive(kTimeout), BytesOf(reply));
    }
}

// A switched client reaches the server from a new port, which replies
// follow; its old port is closed or stays held, as asked.
class LossyProxySwitchTest : public LossyProxyTest,
                             public ::testing::WithParamInterface<LossyProxy::OldUpstream>
{
};

TEST_P(LossyProxySwitchTest, TheClientMovesToANewPortAndRepliesFollow)
{
    Start(LossyProxy::Settings{});
    const std::uint64_t id = 9;
    EXPECT_EQ(proxy->SwitchUpstream(id, GetParam()), 0u) << "no such client yet";
    UdpTestSocket client;
    ASSERT_TRUE(
        client.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1), proxy->Address()));
    Platform::SocketAddress before{};
    ASSERT_FALSE(AtServer(&before).empty());

    const std::uint16_t port = proxy->SwitchUpstream(id, GetParam());
    ASSERT_NE(port, 0u);
    const Packet report =
        MakeSentPacket(id, MessageType::PlayerPosition, "Player position update", 2, 3, id);
    ASSERT_TRUE(client.SendPacket(report, proxy->Address()));
    Platform::SocketAddress after{};
    ASSERT_EQ(AtServer(&after), BytesOf(report));
    EXPECT_EQ(Platform::NetworkToHost16(after.port), port);
    EXPECT_FALSE(SamePort(before, after));
    const Packet reply = MakeSentPacket(0, MessageType::Welcome, "welcome", 3, 3);
    ASSERT_TRUE(server.SendPacket(reply, after));
    EXPECT_EQ(client.Receive(kTimeout), BytesOf(reply));

    // A closed port is free to bind again; a silent one is still held.
    const Platform::SocketHandle probe = Platform::SocketOpen(Platform::SocketKind::Datagram);
    ASSERT_NE(probe, Platform::kNoSocket);
    EXPECT_EQ(Platform::SocketBind(probe, before), GetParam() == LossyProxy::OldUpstream::Closed);
    Platform::SocketClose(probe);
}

INSTANTIATE_TEST_SUITE_P(OldPort, LossyProxySwitchTest,
                         ::testing::Values(LossyProxy::OldUpstream::Closed,
                                           LossyProxy::OldUpstream::Silent));

// Faults drawn from the seed: the same seed drops and duplicates the same
// datagrams of a stream, another seed others. Without delay the order stays.
TEST_F(LossyProxyTest, TheSeedDecidesWhatHappensToEachDatagram)
{
    constexpr int kSent = 200;
    const auto run = [&](std::uint32_t seed)
    {
        LossyProxy::Settings settings;
        settings.toServer.loss = 0.3;
        settings.toServer.duplicate = 0.3;
        settings.seed = seed;
        Start(settings);
        UdpTestSocket client;
        std::vector<std::uint32_t> numbers;
        // One at a time, each taken from the far end before the next: a
        // burst would overflow a socket's queue, a loss that is not the
        // proxy's.
        for (std::uint32_t number = 1; number <= kSent; ++number)
        {
            EXPECT_TRUE(client.SendPacket(MakeSentPacket(9, MessageType::PlayerPosition,
                                                         "Player position update", number, 1, 9),
                                          proxy->Address()));
            LossyProxy::Counters count;
            EXPECT_TRUE(WaitUntil(
                [&]
                {
                    count = proxy->Count(LossyProxy::Direction::ToServer);
                    return count.received == number &&
                           count.forwarded == number - count.dropped + count.duplicated;
                },
                kTimeout));
            while (numbers.size() < count.forwarded)
            {
                Packet packet;
                if (!server.ReceivePacket(packet, kTimeout))
                {
                    ADD_FAILURE() << "a forwarded datagram did not arrive";
                    return numbers;
                }
                numbers.push_back(packet.GetHeader().messageNumber);
            }
        }
        const LossyProxy::Counters count = proxy->Count(LossyProxy::Direction::ToServer);
        EXPECT_GT(count.dropped, 0u);
        EXPECT_GT(count.duplicated, 0u);
        proxy->Stop();
        return numbers;
    };

    const std::vector<std::uint32_t> once = run(7);
    EXPECT_EQ(run(7), once);
    EXPECT_NE(run(8), once);
    for (std::size_t index = 1; index < once.size(); ++index)
    {
        EXPECT_LE(once[index - 1], once[index]);
    }
}
} // namespace
