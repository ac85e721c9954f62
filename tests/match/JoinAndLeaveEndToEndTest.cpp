// Joining in any order and leaving, with the real programs: a client started
// before its Server is welcomed once the Server is up, a newcomer draws the
// players already there although they stand still, and closing a window
// takes that player's avatar off the other screen.
#include "DesktopTools.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kTimeout = 20000;
const std::string kTitle = "Zentrofa";
const std::string kWelcomed = "NetworkingComponentServer(): Connected to the server.\n";
const std::string kSent = "NetworkingComponent(): Message of size 1056 bytes sent.\n";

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
    int RedPixels(sf::WindowHandle window)
    {
        sf::Image image;
        if (!DesktopTools::CaptureWindow(window, image))
        {
            return -1;
        }
        return DesktopTools::FindColor(image, sf::Color::Red).count;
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
