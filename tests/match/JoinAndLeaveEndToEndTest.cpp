// Joining in any order and leaving, with the real programs: a client started
// before its Server is welcomed once the Server is up, a newcomer draws the
// players already there although they stand still, and closing a window
// takes that player's avatar off the other screen; a killed client, whose
// port the system then finds closed, goes off it too; and after the Server is
// stopped and started again both players see each other again, once each.
#include "DesktopTools.h"
#include "ProgramPaths.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>

namespace
{
const std::string kWelcomed = "NetworkingComponentServer(): Connected to the server.\n";
const std::string kSent = "NetworkingComponent(): Message of size 1056 bytes sent.\n";
const std::string kGreeted = "NetworkingComponentServer(): Another Client connected.\n";
const std::string kLeft = "NetworkingComponentServer(): Player left.\n";
// An avatar of radius 20 shows as an ellipse with half-axes of 48 and 36
// pixels; its antialiased rim is not pure red.
constexpr double kAvatarPixels = 3.14159 * 48 * 36;
constexpr double kAvatarPixelsMargin = 300;

// Milliseconds until the condition holds, or -1 after the timeout.
template <typename Condition> long long MillisecondsUntil(Condition condition)
{
    const auto start = std::chrono::steady_clock::now();
    if (!WaitUntil(condition, RunningClient::kTimeout))
    {
        return -1;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

class JoinAndLeaveEndToEndTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (RunningClient& client : clients)
        {
            EXPECT_EQ(client.Stop(), "");
        }
        server.Stop();
    }

    std::string Folder(const std::string& name) const { return folder.Path() + "/" + name; }

    // Starts the program aimed at the port, with its window at x on the
    // screen.
    void StartClient(RunningClient& client, int x)
    {
        ASSERT_TRUE(client.StartFor(port));
        ASSERT_TRUE(client.PlaceWindow(x)) << client.Err();
    }

    // Pixels of another player's avatar in the window.
    int RedPixels(sf::WindowHandle window) { return RedSpot(window).count; }

    DesktopTools::ColorSpot RedSpot(sf::WindowHandle window)
    {
        sf::Image image;
        if (!DesktopTools::CaptureWindow(window, image))
        {
            return DesktopTools::ColorSpot{-1, 0.0, 0.0};
        }
        return DesktopTools::FindColor(image, sf::Color::Red);
    }

    bool StartServer(const std::string& name)
    {
        return server.Start(ProgramPaths::Server(), {"--port", std::to_string(port)},
                            {{"XDG_DATA_HOME", Folder("server")}}, Folder(name) + ".out",
                            Folder(name) + ".err");
    }

    // Both clients started, welcomed and drawing each other; prints how long
    // each took to be welcomed.
    void StartBothClients()
    {
        for (int index = 0; index < 2; ++index)
        {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_NO_FATAL_FAILURE(StartClient(clients[index], 1920 * index));
            ASSERT_TRUE(clients[index].WaitForOut(kWelcomed));
            std::cout << "[ figures  ] " << clients[index].Name() << " client welcomed "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count()
                      << " ms after its start (window search included)" << std::endl;
        }
        for (const RunningClient& client : clients)
        {
            ASSERT_TRUE(WaitUntil([&] { return RedPixels(client.Window()) > 1000; },
                                  RunningClient::kTimeout))
                << client.Name() << " does not draw the other player";
        }
    }

    // Holds the key in the focused window for a while: the player walks.
    // The focus stays until the window shows the player stopped (the other
    // avatar still between two captures): a player whose window loses the
    // focus keeps the velocity it had.
    void Walk(sf::WindowHandle window, const std::string& key)
    {
        ASSERT_TRUE(DesktopTools::Focus(window));
        ASSERT_TRUE(DesktopTools::KeyDown(key));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(DesktopTools::KeyUp(key));
        DesktopTools::ColorSpot before = RedSpot(window);
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const DesktopTools::ColorSpot now = RedSpot(window);
                const bool still = now.count > 0 && now.count == before.count &&
                                   now.meanX == before.meanX && now.meanY == before.meanY;
                before = now;
                return still;
            },
            RunningClient::kTimeout))
            << "the player does not stop";
    }

    XvfbDisplay display{3840, 1080};
    TempDirectory folder;
    std::uint16_t port = RunningServer::FreePort();
    TestProcess server;
    RunningClient clients[2]{RunningClient("first"), RunningClient("second")};
};
} // namespace

TEST_F(JoinAndLeaveEndToEndTest, ClientsJoinInAnyOrderSeeEachOtherStandingStillAndLeaveCleanly)
{
    ASSERT_TRUE(display.IsReady());
    ASSERT_NO_FATAL_FAILURE(StartClient(clients[0], 0));
    const sf::WindowHandle first = clients[0].Window();
    // No Server yet: the first client greets again and again.
    ASSERT_TRUE(clients[0].WaitForOut(kSent, 3)) << clients[0].Out();
    EXPECT_EQ(CountOf(clients[0].Out(), kWelcomed), 0);

    ASSERT_TRUE(StartServer("server"));
    ASSERT_TRUE(clients[0].WaitForOut(kWelcomed)) << ReadWholeFile(Folder("server") + ".out");

    ASSERT_NO_FATAL_FAILURE(StartClient(clients[1], 1920));
    const sf::WindowHandle second = clients[1].Window();
    ASSERT_TRUE(clients[1].WaitForOut(kWelcomed));

    // Neither player has moved: each is drawn on the other's spawn point,
    // on top of that screen's own avatar.
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(second) > 1000; }, RunningClient::kTimeout))
        << "the newcomer draws the player already there";
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(first) > 1000; }, RunningClient::kTimeout))
        << "the player already there draws the newcomer";

    ASSERT_TRUE(DesktopTools::RequestClose(first));
    EXPECT_EQ(clients[0].WaitForExit(RunningClient::kTimeout), 0);
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(second) == 0; }, RunningClient::kTimeout))
        << "the first player's avatar stays on the second screen";
    EXPECT_EQ(CountOf(clients[1].Out(), kLeft), 1);
    EXPECT_EQ(CountOf(ReadWholeFile(Folder("server") + ".out"),
                      "NetworkingComponentServer(): Client disconnected.\n"),
              1);

    ASSERT_TRUE(DesktopTools::RequestClose(second));
    EXPECT_EQ(clients[1].WaitForExit(RunningClient::kTimeout), 0);
}

TEST_F(JoinAndLeaveEndToEndTest, AKilledClientGoesOffTheOtherScreen)
{
    ASSERT_TRUE(display.IsReady());
    ASSERT_TRUE(StartServer("server"));
    ASSERT_NO_FATAL_FAILURE(StartBothClients());

    // Nothing said goodbye: the server learns it when a relay finds the
    // killed client's port closed.
    EXPECT_EQ(clients[0].Kill(), 128 + 9);
    const long long noticed =
        MillisecondsUntil([&] { return RedPixels(clients[1].Window()) == 0; });
    EXPECT_NE(noticed, -1) << "the killed player's avatar stays on the other screen";
    std::cout << "[ figures  ] the killed client left the other screen " << noticed
              << " ms after the kill" << std::endl;
    const std::string serverOut = ReadWholeFile(Folder("server") + ".out");
    EXPECT_EQ(CountOf(serverOut, "NetworkingComponentServer(): Client unreachable.\n"), 1)
        << serverOut;
    EXPECT_EQ(CountOf(serverOut, "NetworkingComponentServer(): Client disconnected.\n"), 0);
    EXPECT_EQ(CountOf(clients[1].Out(), kLeft), 1);

    ASSERT_TRUE(DesktopTools::RequestClose(clients[1].Window()));
    EXPECT_EQ(clients[1].WaitForExit(RunningClient::kTimeout), 0);
}

TEST_F(JoinAndLeaveEndToEndTest, AfterTheServerStartsAgainBothSeeEachOtherOnceEach)
{
    ASSERT_TRUE(display.IsReady());
    ASSERT_TRUE(StartServer("server"));
    ASSERT_NO_FATAL_FAILURE(StartBothClients());
    // A greeting repeated before its Welcome came is welcomed twice.
    const int welcomedBefore[2] = {CountOf(clients[0].Out(), kWelcomed),
                                   CountOf(clients[1].Out(), kWelcomed)};
    const int greetedBefore[2] = {CountOf(clients[0].Out(), kGreeted),
                                  CountOf(clients[1].Out(), kGreeted)};

    server.Stop();
    const auto restarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartServer("server-again"));
    const auto sinceRestart = [&]
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - restarted)
            .count();
    };
    for (int index = 0; index < 2; ++index)
    {
        ASSERT_TRUE(clients[index].WaitForOut(kWelcomed, welcomedBefore[index] + 1))
            << clients[index].Name() << " is not welcomed by the new server";
        std::cout << "[ figures  ] " << clients[index].Name() << " client welcomed again "
                  << sinceRestart() << " ms after the old Server ended" << std::endl;
    }
    // The other player's greeting under its new entity id, from the roster
    // or relayed.
    for (int index = 0; index < 2; ++index)
    {
        ASSERT_TRUE(clients[index].WaitForOut(kGreeted, greetedBefore[index] + 1))
            << clients[index].Name() << " never hears the other player again";
        std::cout << "[ figures  ] " << clients[index].Name()
                  << " client knows the other player again " << sinceRestart()
                  << " ms after the old Server ended" << std::endl;
    }

    // Both walk away from where they stood before the restart: a ghost of
    // the old session would stay behind there, beside the avatar that
    // follows its player.
    Walk(clients[0].Window(), "d");
    Walk(clients[1].Window(), "q");
    ASSERT_TRUE(DesktopTools::FocusNothing());
    for (int index = 0; index < 2; ++index)
    {
        DesktopTools::ColorSpot red;
        const bool oneAvatarMoved = WaitUntil(
            [&]
            {
                red = RedSpot(clients[index].Window());
                return std::abs(red.count - kAvatarPixels) < kAvatarPixelsMargin &&
                       std::abs(red.meanX + 0.5 - 960.0) > 2 * 48.0;
            },
            RunningClient::kTimeout);
        EXPECT_TRUE(oneAvatarMoved)
            << clients[index].Name() << " shows " << red.count << " red pixels around ("
            << red.meanX << ", " << red.meanY << "); one avatar away from the middle has about "
            << kAvatarPixels;
        // And it stays one: nothing late brings the old one back.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        red = RedSpot(clients[index].Window());
        EXPECT_LT(std::abs(red.count - kAvatarPixels), kAvatarPixelsMargin)
            << clients[index].Name() << " shows " << red.count << " red pixels";
    }

    for (RunningClient& client : clients)
    {
        ASSERT_TRUE(DesktopTools::RequestClose(client.Window()));
        EXPECT_EQ(client.WaitForExit(RunningClient::kTimeout), 0) << client.Name();
    }
}
