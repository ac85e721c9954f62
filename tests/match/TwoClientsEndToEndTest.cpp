// A whole match: the real Server and two real ArenaClient programs side by
// side on a private X server, driven with real key presses. A test socket
// greets the server as well and hears every report, so the test knows where
// each player says it is.
#include "DesktopTools.h"
#include "MatchView.h"
#include "Net/Packet.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
constexpr std::uint64_t kObserverID = 1; // below any client's random id

class TwoClientsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(observer.SendPacket(MakeSentPacket(kObserverID, MessageType::Hello, "hello", 1),
                                        server.Address()));
        Packet packet;
        ASSERT_TRUE(
            observer.ReceivePacket(packet, RunningClient::kTimeout)); // its own relayed Hello
        ASSERT_TRUE(observer.ReceivePacket(packet, RunningClient::kTimeout)); // its Welcome
        // Each newcomer is shown the players already there: the observer
        // stands far out of every view.
        ASSERT_TRUE(observer.SendPacket(
            MakeSentPacket(kObserverID, MessageType::PlayerPosition, "Player position update", 2,
                           packet.GetBody().entityID, kObserverID, -5000.0f, -5000.0f),
            server.Address()));

        StartClient(first, 0);
        StartClient(second, 1920);
    }

    void TearDown() override
    {
        DesktopTools::KeyUp("d");
        for (RunningClient* client : {&first, &second})
        {
            EXPECT_EQ(client->Stop(), "");
        }
        EXPECT_EQ(server.Stop(), "");
    }

    // Starts the program with its window at x on the screen and waits for
    // the server's welcome; the observer hears its greeting.
    void StartClient(RunningClient& client, int x)
    {
        ASSERT_TRUE(client.StartFor(server.Port()));
        ASSERT_TRUE(client.PlaceWindow(x)) << client.Err();

        // The newcomer's greeting, among the reports of those already there.
        Packet hello;
        ASSERT_TRUE(ReceiveMatching(
            observer, hello,
            [&](const Packet& packet)
            {
                return packet.GetHeader().messageType == MessageType::Hello &&
                       packet.GetBody().playerUUID != kObserverID &&
                       packet.GetBody().playerUUID != firstPlayerID;
            },
            RunningClient::kTimeout));
        if (&client == &first)
        {
            firstPlayerID = hello.GetBody().playerUUID;
        }
        ASSERT_TRUE(client.WaitForLog(RunningClient::kConnectedLogLine));
    }

    // Holds D in the focused first window until its player has walked at
    // least `distance`; returns the last centre it reported.
    Vector2<float> WalkFirstPlayerRight(float distance)
    {
        EXPECT_TRUE(DesktopTools::Focus(first.Window()));
        EXPECT_TRUE(DesktopTools::KeyDown("d"));
        Vector2<float> last(100.0f, 100.0f);
        Packet packet;
        // The second player reports too, standing still, every few seconds.
        const auto isFirstReport = [&](const Packet& report)
        {
            return report.GetHeader().messageType == MessageType::PlayerPosition &&
                   report.GetBody().playerUUID == firstPlayerID;
        };
        while (last.x < 100.0f + distance &&
               observer.ReceivePacket(packet, RunningClient::kTimeout))
        {
            if (isFirstReport(packet))
            {
                last = packet.GetBody().position;
            }
        }
        EXPECT_TRUE(DesktopTools::KeyUp("d"));
        // Reports still on their way: the last one is where it stopped.
        while (observer.ReceivePacket(packet, 1000))
        {
            if (isFirstReport(packet))
            {
                last = packet.GetBody().position;
            }
        }
        return last;
    }

    XvfbDisplay display{3840, 1080};
    RunningServer server;
    UdpTestSocket observer;
    RunningClient first{"first"};
    RunningClient second{"second"};
    std::uint64_t firstPlayerID = 0;
};
} // namespace

TEST_F(TwoClientsEndToEndTest, TheSecondClientDrawsTheFirstPlayerWhereItReports)
{
    const Vector2<float> reported = WalkFirstPlayerRight(120.0f);
    EXPECT_GE(reported.x, 220.0f);
    EXPECT_FLOAT_EQ(reported.y, 100.0f);

    // The second player never had the focus and stands on the spawn point,
    // so its view is centred there.
    const sf::Vector2f expected = WorldToWindowPixel(reported, Vector2<float>(100.0f, 100.0f));
    DesktopTools::ColorSpot red;
    DesktopTools::ColorSpot blue;
    const bool drawnThere = WaitUntil(
        [&]
        {
            sf::Image image;
            if (!DesktopTools::CaptureWindow(second.Window(), image))
            {
                return false;
            }
            red = DesktopTools::FindColor(image, sf::Color::Red);
            blue = DesktopTools::FindColor(image, sf::Color::Blue);
            // Mean of pixel indices: a shape centred on x sits half a pixel left.
            return red.count > 0 && std::abs(red.meanX + 0.5 - expected.x) < 2.0 &&
                   std::abs(red.meanY + 0.5 - expected.y) < 2.0;
        },
        RunningClient::kTimeout);
    EXPECT_TRUE(drawnThere) << "red at (" << red.meanX << ", " << red.meanY << "), " << red.count
                            << " pixels; expected around (" << expected.x << ", " << expected.y
                            << ")";
    // An avatar of radius 20 shows as an ellipse with half-axes of 48 and 36
    // pixels; its antialiased rim is not pure red.
    EXPECT_NEAR(red.count, 3.14159 * 48 * 36, 300);
    // The second player's own avatar, blue, in the middle of its window.
    EXPECT_GT(blue.count, 0);
    EXPECT_NEAR(blue.meanX + 0.5, 960.0, 2.0);

    for (RunningClient* client : {&first, &second})
    {
        ASSERT_TRUE(DesktopTools::RequestClose(client->Window()));
        EXPECT_EQ(client->WaitForExit(5000), 0) << client->Name();
    }
}

TEST_F(TwoClientsEndToEndTest, BothClientsOutliveTheServerAndStillCloseCleanly)
{
    EXPECT_EQ(server.Stop(), "");

    // Moves now go nowhere; nothing waits for an answer.
    ASSERT_TRUE(DesktopTools::Focus(first.Window()));
    ASSERT_TRUE(DesktopTools::KeyDown("d"));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            DesktopTools::ColorSpot secondAvatar;
            sf::Image image;
            return DesktopTools::CaptureWindow(first.Window(), image) &&
                   (secondAvatar = DesktopTools::FindColor(image, sf::Color::Red)).count > 0 &&
                   secondAvatar.meanX + 0.5 < 960.0 - 48.0;
        },
        RunningClient::kTimeout))
        << "the first player walks away from the second player's avatar";
    ASSERT_TRUE(DesktopTools::KeyUp("d"));

    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(second.IsRunning());
    for (RunningClient* client : {&first, &second})
    {
        ASSERT_TRUE(DesktopTools::RequestClose(client->Window()));
        EXPECT_EQ(client->WaitForExit(5000), 0) << client->Name();
    }
}
