// Joining in any order and leaving, with the real programs: a client started
// before its Server is welcomed once the Server is up, a newcomer draws the
// players already there although they stand still, and closing a window
// takes that player's avatar off the other screen; a killed client, whose
// port the system then finds closed, goes off it too; and after the Server is
// stopped and started again both players see each other again, once each.
#include "DesktopTools.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kTimeout = 20000;
const std::string kTitle = "Zentrofa";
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
    if (!WaitUntil(condition, kTimeout))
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
        const char* const names[] = {"first", "second"};
        for (int index = 0; index < 2; ++index)
        {
            clients[index].Stop();
            const std::string errors = ReadWholeFile(Folder(names[index]) + ".err");
            EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
        }
        server.Stop();
    }

    std::string Folder(const std::string& name) const { return folder.Path() + "/" + name; }
    std::string Out(const std::string& name) const { return ReadWholeFile(Folder(name) + ".out"); }

    // Starts the program aimed at the port, puts its window at x on the
    // screen and returns the window.
    sf::WindowHandle StartClient(TestProcess& process, const std::string& name, int x)
    {
        const std::vector<sf::WindowHandle> before = DesktopTools::FindWindows(kTitle);
        EXPECT_TRUE(process.Start(
            ARENA_CLIENT_PATH, {"--server", "127.0.0.1:" + std::to_string(port)},
            {{"XDG_DATA_HOME", Folder(name)}}, Folder(name) + ".out", Folder(name) + ".err"));
        sf::WindowHandle found = 0;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                for (sf::WindowHandle window : DesktopTools::FindWindows(kTitle))
                {
                    if (std::find(before.begin(), before.end(), window) == before.end() &&
                        DesktopTools::IsShown(window))
                    {
                        found = window;
                    }
                }
                return found != 0;
            },
            kTimeout))
            << ReadWholeFile(Folder(name) + ".err");
        EXPECT_TRUE(DesktopTools::MoveWindow(found, x, 0));
        return found;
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
        return server.Start(ZENTROFA_SERVER_PATH, {"--port", std::to_string(port)},
                            {{"XDG_DATA_HOME", Folder("server")}}, Folder(name) + ".out",
                            Folder(name) + ".err");
    }

    // Both clients started, welcomed and drawing each other; prints how long
    // each took to be welcomed.
    void StartBothClients(sf::WindowHandle windows[2])
    {
        const char* const names[] = {"first", "second"};
        for (int index = 0; index < 2; ++index)
        {
            const auto start = std::chrono::steady_clock::now();
            windows[index] = StartClient(clients[index], names[index], 1920 * index);
            ASSERT_NE(windows[index], 0u);
            ASSERT_TRUE(
                WaitUntil([&] { return CountOf(Out(names[index]), kWelcomed) >= 1; }, kTimeout));
            std::cout << "[ figures  ] " << names[index] << " client welcomed "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count()
                      << " ms after its start (window search included)" << std::endl;
        }
        for (int index = 0; index < 2; ++index)
        {
            ASSERT_TRUE(WaitUntil([&] { return RedPixels(windows[index]) > 1000; }, kTimeout))
                << names[index] << " does not draw the other player";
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
            kTimeout))
            << "the player does not stop";
    }

    XvfbDisplay display{3840, 1080};
    TempDirectory folder;
    std::uint16_t port = RunningServer::FreePort();
    TestProcess server;
    TestProcess clients[2];
};
} // namespace

TEST_F(JoinAndLeaveEndToEndTest, ClientsJoinInAnyOrderSeeEachOtherStandingStillAndLeaveCleanly)
{
    ASSERT_TRUE(display.IsReady());
    const sf::WindowHandle first = StartClient(clients[0], "first", 0);
    ASSERT_NE(first, 0u);
    // No Server yet: the first client greets again and again.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Out("first"), kSent) >= 3; }, kTimeout))
        << Out("first");
    EXPECT_EQ(CountOf(Out("first"), kWelcomed), 0);

    ASSERT_TRUE(server.Start(ZENTROFA_SERVER_PATH, {"--port", std::to_string(port)},
                             {{"XDG_DATA_HOME", Folder("server")}}, Folder("server") + ".out",
                             Folder("server") + ".err"));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Out("first"), kWelcomed) >= 1; }, kTimeout))
        << ReadWholeFile(Folder("server") + ".out");

    const sf::WindowHandle second = StartClient(clients[1], "second", 1920);
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Out("second"), kWelcomed) >= 1; }, kTimeout));

    // Neither player has moved: each is drawn on the other's spawn point,
    // on top of that screen's own avatar.
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(second) > 1000; }, kTimeout))
        << "the newcomer draws the player already there";
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(first) > 1000; }, kTimeout))
        << "the player already there draws the newcomer";

    ASSERT_TRUE(DesktopTools::RequestClose(first));
    EXPECT_EQ(clients[0].WaitForExit(kTimeout), 0);
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(second) == 0; }, kTimeout))
        << "the first player's avatar stays on the second screen";
    EXPECT_EQ(CountOf(Out("second"), "NetworkingComponentServer(): Player left.\n"), 1);
    EXPECT_EQ(CountOf(ReadWholeFile(Folder("server") + ".out"),
                      "NetworkingComponentServer(): Client disconnected.\n"),
              1);

    ASSERT_TRUE(DesktopTools::RequestClose(second));
    EXPECT_EQ(clients[1].WaitForExit(kTimeout), 0);
}

TEST_F(JoinAndLeaveEndToEndTest, AKilledClientGoesOffTheOtherScreen)
{
    ASSERT_TRUE(display.IsReady());
    ASSERT_TRUE(StartServer("server"));
    sf::WindowHandle windows[2] = {0, 0};
    StartBothClients(windows);
    if (HasFatalFailure())
    {
        return;
    }

    // Nothing said goodbye: the server learns it when a relay finds the
    // killed client's port closed.
    EXPECT_EQ(clients[0].Kill(), 128 + 9);
    const long long noticed = MillisecondsUntil([&] { return RedPixels(windows[1]) == 0; });
    EXPECT_NE(noticed, -1) << "the killed player's avatar stays on the other screen";
    std::cout << "[ figures  ] the killed client left the other screen " << noticed
              << " ms after the kill" << std::endl;
    const std::string serverOut = ReadWholeFile(Folder("server") + ".out");
    EXPECT_EQ(CountOf(serverOut, "NetworkingComponentServer(): Client unreachable.\n"), 1)
        << serverOut;
    EXPECT_EQ(CountOf(serverOut, "NetworkingComponentServer(): Client disconnected.\n"), 0);
    EXPECT_EQ(CountOf(Out("second"), kLeft), 1);

    ASSERT_TRUE(DesktopTools::RequestClose(windows[1]));
    EXPECT_EQ(clients[1].WaitForExit(kTimeout), 0);
}

TEST_F(JoinAndLeaveEndToEndTest, AfterTheServerStartsAgainBothSeeEachOtherOnceEach)
{
    ASSERT_TRUE(display.IsReady());
    ASSERT_TRUE(StartServer("server"));
    sf::WindowHandle windows[2] = {0, 0};
    StartBothClients(windows);
    if (HasFatalFailure())
    {
        return;
    }
    const char* const names[] = {"first", "second"};
    // A greeting repeated before its Welcome came is welcomed twice.
    const int welcomedBefore[2] = {CountOf(Out("first"), kWelcomed),
                                   CountOf(Out("second"), kWelcomed)};
    const int greetedBefore[2] = {CountOf(Out("first"), kGreeted),
                                  CountOf(Out("second"), kGreeted)};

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
        ASSERT_TRUE(
            WaitUntil([&] { return CountOf(Out(names[index]), kWelcomed) > welcomedBefore[index]; },
                      kTimeout))
            << names[index] << " is not welcomed by the new server";
        std::cout << "[ figures  ] " << names[index] << " client welcomed again " << sinceRestart()
                  << " ms after the old Server ended" << std::endl;
    }
    // The other player's greeting under its new entity id, from the roster
    // or relayed.
    for (int index = 0; index < 2; ++index)
    {
        ASSERT_TRUE(WaitUntil(
            [&] { return CountOf(Out(names[index]), kGreeted) > greetedBefore[index]; }, kTimeout))
            << names[index] << " never hears the other player again";
        std::cout << "[ figures  ] " << names[index] << " client knows the other player again "
                  << sinceRestart() << " ms after the old Server ended" << std::endl;
    }

    // Both walk away from where they stood before the restart: a ghost of
    // the old session would stay behind there, beside the avatar that
    // follows its player.
    Walk(windows[0], "d");
    Walk(windows[1], "q");
    ASSERT_TRUE(DesktopTools::FocusNothing());
    for (int index = 0; index < 2; ++index)
    {
        DesktopTools::ColorSpot red;
        const bool oneAvatarMoved = WaitUntil(
            [&]
            {
                red = RedSpot(windows[index]);
                return std::abs(red.count - kAvatarPixels) < kAvatarPixelsMargin &&
                       std::abs(red.meanX + 0.5 - 960.0) > 2 * 48.0;
            },
            kTimeout);
        EXPECT_TRUE(oneAvatarMoved)
            << names[index] << " shows " << red.count << " red pixels around (" << red.meanX << ", "
            << red.meanY << "); one avatar away from the middle has about " << kAvatarPixels;
        // And it stays one: nothing late brings the old one back.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        red = RedSpot(windows[index]);
        EXPECT_LT(std::abs(red.count - kAvatarPixels), kAvatarPixelsMargin)
            << names[index] << " shows " << red.count << " red pixels";
    }

    for (int index = 0; index < 2; ++index)
    {
        ASSERT_TRUE(DesktopTools::RequestClose(windows[index]));
        EXPECT_EQ(clients[index].WaitForExit(kTimeout), 0);
    }
}
