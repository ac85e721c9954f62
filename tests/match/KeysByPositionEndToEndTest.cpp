// The keys by their place on the keyboard, with the real client on a private
// X server whose layout the test sets: the key at X key code 25 (W on a US
// keyboard, Z on a French one) walks up with --keys positions on both
// layouts, and with the default, by letter, on the French one, where it is
// the key named Z. What the player did is read from the reports the Server
// relays to a second player, a socket of the test.
#include "DesktopTools.h"
#include "Net/Packet.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Where a US keyboard has W, in X's numbering (the evdev code plus 8).
const std::string kUpPlace = "25";
constexpr std::uint64_t kWatcherID = 0xB0;

struct KeysCase
{
    const char* layout;
    const char* keys;
};

class KeysByPositionEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(server.Start());
        ASSERT_NE(server.Greet(watcher, kWatcherID), 0u);
    }

    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    // The next report of another player relayed to the watcher.
    bool NextReport(Packet& report)
    {
        return ReceiveMatching(
            watcher, report,
            [](const Packet& packet)
            {
                return packet.GetHeader().messageType == MessageType::PlayerPosition &&
                       packet.GetBody().playerUUID != kWatcherID;
            },
            RunningClient::kTimeout);
    }

    XvfbDisplay display{1920, 1080};
    RunningServer server;
    UdpTestSocket watcher;
};
} // namespace

TEST_F(KeysByPositionEndToEndTest, TheKeyAtWsPlaceWalksUpByPositionOnEveryLayout)
{
    for (const KeysCase& keysCase :
         {KeysCase{"us", "positions"}, KeysCase{"fr", "positions"}, KeysCase{"fr", "letters"}})
    {
        SCOPED_TRACE(std::string(keysCase.layout) + " " + keysCase.keys);
        ASSERT_EQ(std::system((std::string("setxkbmap ") + keysCase.layout).c_str()), 0);
        RunningClient player("player");
        ASSERT_TRUE(player.StartFor(server.Port(), {"--keys", keysCase.keys}));
        ASSERT_TRUE(player.PlaceWindow(0)) << player.Err();
        ASSERT_TRUE(player.WaitForLog(RunningClient::kConnectedLogLine)) << player.Err();
        Packet report;
        ASSERT_TRUE(NextReport(report)) << "the player's first report";
        const std::uint64_t playerID = report.GetBody().playerUUID;
        const float startX = report.GetBody().position.x;
        const float startY = report.GetBody().position.y;

        ASSERT_TRUE(DesktopTools::Focus(player.Window()));
        ASSERT_TRUE(DesktopTools::Xdotool("keydown " + kUpPlace));
        bool walkedUp = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!walkedUp && std::chrono::steady_clock::now() < deadline && NextReport(report))
        {
            const Vector2<float> at = report.GetBody().position;
            ASSERT_EQ(report.GetBody().playerUUID, playerID);
            ASSERT_LT(std::abs(at.x - startX), 1.0f) << "sideways";
            ASSERT_LE(at.y, startY + 1.0f) << "down";
            walkedUp = at.y < startY - 50.0f;
        }
        EXPECT_TRUE(DesktopTools::Xdotool("keyup " + kUpPlace));
        EXPECT_TRUE(walkedUp);
        EXPECT_EQ(player.Stop(), "");
        // The goodbye and its notice, before the next player greets.
        while (watcher.ReceivePacket(report, 300))
        {
        }
    }
}
