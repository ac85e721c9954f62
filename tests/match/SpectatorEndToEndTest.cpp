// Watching a match: the real Server, two real players and a real spectator
// side by side on a private X server. A test socket greets as a spectator too
// and hears every report, so the test knows where each player says it is.
// And a spectator against a server that takes it as a player: it says so and
// leaves.
#include "DesktopTools.h"
#include "MatchView.h"
#include "Net/Packet.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace
{
constexpr std::uint64_t kWatchingEyeID = 1;
// Pure red: an avatar's fill, its rim excepted. Radius 20 in an 800 by 600
// view on a 1920 by 1080 window: an ellipse of 48 by 36 pixels half-axes.
const double kWatchedAvatarPixels = 3.14159 * 48 * 36;

// The pure red pixels within half a window's height of a point.
DesktopTools::ColorSpot WatchedRedAround(const sf::Image& image, const sf::Vector2f& centre)
{
    const int reach = 100;
    DesktopTools::ColorSpot spot;
    double sumX = 0;
    double sumY = 0;
    const sf::Vector2u size = image.getSize();
    for (int y = static_cast<int>(centre.y) - reach; y <= static_cast<int>(centre.y) + reach; ++y)
    {
        for (int x = static_cast<int>(centre.x) - reach; x <= static_cast<int>(centre.x) + reach;
             ++x)
        {
            if (x < 0 || y < 0 || x >= static_cast<int>(size.x) || y >= static_cast<int>(size.y))
            {
                continue;
            }
            if (image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y)) ==
                sf::Color::Red)
            {
                ++spot.count;
                sumX += x;
                sumY += y;
            }
        }
    }
    if (spot.count > 0)
    {
        spot.meanX = sumX / spot.count + 0.5;
        spot.meanY = sumY / spot.count + 0.5;
    }
    return spot;
}

bool IsWholeWatchedAvatarAt(const DesktopTools::ColorSpot& spot, const sf::Vector2f& at)
{
    return std::abs(spot.count - kWatchedAvatarPixels) < 400 && std::abs(spot.meanX - at.x) < 3.0 &&
           std::abs(spot.meanY - at.y) < 3.0;
}

class SpectatorEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        // Long enough a timeout for the test's own watcher, which only
        // greets once.
        ASSERT_TRUE(server.Start({"--timeout", "600"}));
        Packet hello = MakeSentPacket(kWatchingEyeID, MessageType::Hello, "Eye", 1);
        ASSERT_TRUE(SpectatorSection().WriteTo(hello));
        hello.StampChecksum();
        ASSERT_TRUE(eye.SendPacket(hello, server.Address()));
        Packet welcome;
        ASSERT_TRUE(ReceiveMatching(eye, welcome, IsWelcome));
        SessionToken token;
        ASSERT_EQ(SessionToken::ReadFrom(welcome, token), RecordReader::Result::Read);
        // Its token back: the others' greetings will reach it.
        Packet again = MakeSentPacket(kWatchingEyeID, MessageType::Hello, "Eye", 2);
        ASSERT_TRUE(SpectatorSection().WriteTo(again));
        ASSERT_TRUE(token.WriteTo(again));
        again.StampChecksum();
        ASSERT_TRUE(eye.SendPacket(again, server.Address()));
        ASSERT_TRUE(ReceiveMatching(eye, welcome, IsWelcome));

        ASSERT_NO_FATAL_FAILURE(StartClient(ana, 0, {"--name", "Ana"}));
        ASSERT_NO_FATAL_FAILURE(StartClient(bo, 1920, {"--name", "Bo"}));
        ASSERT_NO_FATAL_FAILURE(StartClient(cy, 3840, {"--name", "Cy", "--spectate"}));
        // Both players' greetings, as the watcher hears them.
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                Packet packet;
                while (eye.ReceivePacket(packet, 100))
                {
                    if (packet.GetHeader().messageType == MessageType::Hello)
                    {
                        ids[packet.GetBody().MessageText()] = packet.GetBody().playerUUID;
                    }
                }
                return ids.count("Ana") == 1 && ids.count("Bo") == 1 && ids.count("Cy") == 1;
            },
            RunningClient::kTimeout));
    }

    void TearDown() override
    {
        for (const char* key : {"d", "s", "Tab", "bracketright"})
        {
            DesktopTools::KeyUp(key);
        }
        for (RunningClient* client : {&ana, &bo, &cy})
        {
            EXPECT_EQ(client->Stop(), "");
        }
        EXPECT_EQ(server.Stop(), "");
    }

    void StartClient(RunningClient& client, int x, const std::vector<std::string>& arguments)
    {
        ASSERT_TRUE(client.StartFor(server.Port(), arguments));
        ASSERT_TRUE(client.PlaceWindow(x)) << client.Err();
        ASSERT_TRUE(client.WaitForLog(RunningClient::kConnectedLogLine)) << client.Err();
    }

    // Holds the key in the player's window until it has reported a move of
    // at least `distance` from the spawn point; returns where it stopped.
    Vector2<float> Walk(RunningClient& client, const std::string& name, const char* key,
                        float distance)
    {
        EXPECT_TRUE(DesktopTools::Focus(client.Window()));
        EXPECT_TRUE(DesktopTools::KeyDown(key));
        const std::uint64_t id = ids[name];
        Vector2<float> last(100.0f, 100.0f);
        Packet packet;
        const auto take = [&](const Packet& report)
        {
            if (report.GetHeader().messageType == MessageType::PlayerPosition &&
                report.GetBody().playerUUID == id)
            {
                last = report.GetBody().position;
            }
        };
        while (std::abs(last.x - 100.0f) + std::abs(last.y - 100.0f) < distance &&
               eye.ReceivePacket(packet, RunningClient::kTimeout))
        {
            take(packet);
        }
        EXPECT_TRUE(DesktopTools::KeyUp(key));
        // Reports still on their way: the last one is where it stopped.
        while (eye.ReceivePacket(packet, 1000))
        {
            take(packet);
        }
        return last;
    }

    // Until the window shows a whole red avatar at each point.
    static bool ShowsAvatarsAt(RunningClient& client, const std::vector<sf::Vector2f>& points,
                               std::string& seen, int timeout = RunningClient::kTimeout)
    {
        return WaitUntil(
            [&]
            {
                sf::Image image;
                if (!DesktopTools::CaptureWindow(client.Window(), image))
                {
                    return false;
                }
                seen.clear();
                bool all = true;
                for (const sf::Vector2f& point : points)
                {
                    const DesktopTools::ColorSpot spot = WatchedRedAround(image, point);
                    seen += "(" + std::to_string(spot.meanX) + ", " + std::to_string(spot.meanY) +
                            ": " + std::to_string(spot.count) + ") ";
                    all = all && IsWholeWatchedAvatarAt(spot, point);
                }
                return all;
            },
            timeout);
    }

    // Holds Tab in the client's window until its console shows the board.
    static std::string Scoreboard(RunningClient& client)
    {
        EXPECT_TRUE(DesktopTools::Focus(client.Window()));
        const int before = static_cast<int>(CountOf(client.Out(), "MainScene(Scoreboard):"));
        EXPECT_TRUE(DesktopTools::KeyDown("Tab"));
        EXPECT_TRUE(client.WaitForOut("MainScene(Scoreboard):", before + 1));
        EXPECT_TRUE(DesktopTools::KeyUp("Tab"));
        const std::string out = client.Out();
        const std::size_t line = out.rfind("MainScene(Scoreboard):");
        return line == std::string::npos ? "" : out.substr(line, out.find('\n', line) - line);
    }

    XvfbDisplay display{5760, 1080};
    RunningServer server;
    UdpTestSocket eye;
    std::map<std::string, std::uint64_t> ids;
    RunningClient ana{"Ana"};
    RunningClient bo{"Bo"};
    RunningClient cy{"Cy"};
};
} // namespace

TEST_F(SpectatorEndToEndTest, TheSpectatorSeesBothPlayersMoveAndTheyDrawNothingForIt)
{
    const Vector2<float> anaAt = Walk(ana, "Ana", "d", 150.0f);
    const Vector2<float> boAt = Walk(bo, "Bo", "s", 150.0f);
    ASSERT_GE(anaAt.x, 250.0f);
    ASSERT_GE(boAt.y, 250.0f);
    const sf::Vector2f centre(960.0f, 540.0f);
    std::string seen;

    // Following one player, in the middle, the other where it stands from
    // it; no avatar of its own. Which one comes first depends on whether its
    // name had reached the spectator when the camera first chose.
    const sf::Vector2f boFromAna = WorldToWindowPixel(boAt, anaAt);
    const sf::Vector2f anaFromBo = WorldToWindowPixel(anaAt, boAt);
    std::string other;
    bool startedOnAna = false;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            startedOnAna = ShowsAvatarsAt(cy, {centre, boFromAna}, seen, 0);
            return startedOnAna || ShowsAvatarsAt(cy, {centre, anaFromBo}, other, 0);
        },
        RunningClient::kTimeout))
        << seen << "/ " << other;
    // Then the other, the next in the round of two.
    ASSERT_TRUE(DesktopTools::Focus(cy.Window()));
    // Held for a few frames: the game polls the keys once a frame.
    ASSERT_TRUE(DesktopTools::KeyDown("bracketright"));
    WaitUntil([] { return false; }, 300);
    ASSERT_TRUE(DesktopTools::KeyUp("bracketright"));
    const sf::Vector2f otherAt = startedOnAna ? anaFromBo : boFromAna;
    EXPECT_TRUE(ShowsAvatarsAt(cy, {centre, otherAt}, seen)) << seen;
    sf::Image image;
    ASSERT_TRUE(DesktopTools::CaptureWindow(cy.Window(), image));
    EXPECT_EQ(DesktopTools::FindColor(image, sf::Color::Blue).count, 0);
    EXPECT_EQ(DesktopTools::FindColor(image, sf::Color::Red).count,
              WatchedRedAround(image, centre).count + WatchedRedAround(image, otherAt).count)
        << "red nowhere else";
    const std::string cyBoard = Scoreboard(cy);
    EXPECT_NE(cyBoard.find("[Ana: 0 hits"), std::string::npos) << cyBoard;
    EXPECT_NE(cyBoard.find("[Bo: 0 hits"), std::string::npos) << cyBoard;
    EXPECT_NE(cyBoard.find("[Cy (you, watching)]"), std::string::npos) << cyBoard;

    // Each player draws the other alone: in Ana's window, Bo and nothing at
    // the spawn point, where a spectator's avatar would stand.
    EXPECT_TRUE(ShowsAvatarsAt(ana, {WorldToWindowPixel(boAt, anaAt)}, seen)) << seen;
    ASSERT_TRUE(DesktopTools::CaptureWindow(ana.Window(), image));
    EXPECT_NEAR(DesktopTools::FindColor(image, sf::Color::Red).count, kWatchedAvatarPixels, 400);
    EXPECT_TRUE(ShowsAvatarsAt(bo, {WorldToWindowPixel(anaAt, boAt)}, seen)) << seen;
    ASSERT_TRUE(DesktopTools::CaptureWindow(bo.Window(), image));
    EXPECT_NEAR(DesktopTools::FindColor(image, sf::Color::Red).count, kWatchedAvatarPixels, 400);
    const std::string anaBoard = Scoreboard(ana);
    EXPECT_NE(anaBoard.find("[Cy (watching)]"), std::string::npos) << anaBoard;
    EXPECT_NE(anaBoard.find("[Eye (watching)]"), std::string::npos) << anaBoard;

    for (RunningClient* client : {&ana, &bo, &cy})
    {
        ASSERT_TRUE(DesktopTools::RequestClose(client->Window()));
        EXPECT_EQ(client->WaitForExit(5000), 0) << client->Name();
    }
    ASSERT_TRUE(server.WaitForLine("NetworkingComponentServer(): Spectator disconnected."));
}

// A server built without spectators answers the greeting with a plain
// Welcome, taking it for a player's.
TEST(SpectatorRefusedTest, AServerThatDoesNotAcknowledgeIsToldGoodbyeAndTheClientExitsWithOne)
{
    XvfbDisplay display;
    ASSERT_TRUE(display.IsReady());
    UdpTestSocket fakeServer;
    RunningClient watcher{"watcher"};
    ASSERT_TRUE(watcher.StartFor(fakeServer.LocalPort(), {"--spectate"}));

    Packet hello;
    Platform::SocketAddress from{};
    ASSERT_TRUE(
        fakeServer.ReceivePacketOfType(hello, MessageType::Hello, RunningClient::kTimeout, &from));
    SpectatorSection section;
    EXPECT_EQ(SpectatorSection::ReadFrom(hello, section), RecordReader::Result::Read);
    EXPECT_TRUE(section.hasCamera);
    ASSERT_TRUE(
        fakeServer.SendPacket(MakeSentPacket(0, MessageType::Welcome, "welcome", 1, 0xE17), from));

    // It was taken as a player: it gives the place back.
    Packet goodbye;
    ASSERT_TRUE(
        fakeServer.ReceivePacketOfType(goodbye, MessageType::Disconnect, RunningClient::kTimeout))
        << watcher.Err();
    EXPECT_EQ(goodbye.GetHeader().clientID, hello.GetHeader().clientID);
    EXPECT_EQ(watcher.WaitForExit(RunningClient::kTimeout), 1);
    EXPECT_NE(watcher.Err().find("This Server does not take spectators.\n"), std::string::npos)
        << watcher.Err();
    EXPECT_EQ(watcher.Stop(), "");
    Packet after;
    EXPECT_FALSE(fakeServer.ReceivePacket(after, 500)) << "nothing after the goodbye";
}
