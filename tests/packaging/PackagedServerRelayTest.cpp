// A server that a package or an image runs, started by the package checks
// (scripts/check-image.sh) rather than by this program: two players greet it
// on loopback and one's report reaches the other. ZENTROFA_PACKAGED_SERVER_PORT
// names its UDP port on 127.0.0.1.
#include "RunningServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::uint32_t Greet(UdpTestSocket& socket, const Platform::SocketAddress& server, std::uint64_t id)
{
    if (!socket.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1), server))
    {
        return 0;
    }
    Packet welcome;
    if (!ReceiveMatching(socket, welcome,
                         [](const Packet& packet)
                         { return packet.GetHeader().messageType == MessageType::Welcome; }))
    {
        return 0;
    }
    return welcome.GetBody().entityID;
}
} // namespace

TEST(PackagedServer, RelaysOnePlayersReportToTheOther)
{
    const char* portText = std::getenv("ZENTROFA_PACKAGED_SERVER_PORT");
    ASSERT_NE(portText, nullptr) << "ZENTROFA_PACKAGED_SERVER_PORT names the server's port";
    const Platform::SocketAddress server =
        LoopbackAddress(static_cast<std::uint16_t>(std::atoi(portText)));

    UdpTestSocket first;
    UdpTestSocket second;
    const std::uint32_t entity = Greet(first, server, 41);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(Greet(second, server, 42), 0u);
    Packet report = MakeSentPacket(41, MessageType::PlayerPosition, "Player position update", 2,
                                   entity, 41, 12.0f, 5.0f);
    ASSERT_TRUE(first.SendPacket(report, server));
    Packet relayed;
    EXPECT_TRUE(ReceiveMatching(
        second, relayed, [](const Packet& packet) { return IsReportAt(packet, 41, 12.0f); }));
}
