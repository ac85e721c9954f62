// The connection menu and player names with the real programs on a private X
// server, driven with real input: what is typed into the menu is the server
// greeted, a bad port keeps the menu open with its line, and a remote
// avatar's name, hostile ones included, shows above it. Screenshots go to a
// folder of their own under /tmp, named on the output, and are kept.
#include "DesktopTools.h"
#include "Net/Packet.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const std::string kConnected = "NetworkingComponentServer(): Client connected.";
const sf::Color kProblemColour(255, 96, 96);

// Kept after the test, for a person to look at, in the test's own folder of
// the build tree (the next run replaces them).
void SaveScreenshot(const sf::Image& image, const std::string& name)
{
    const std::string path = name + ".png";
    EXPECT_TRUE(image.saveToFile(path));
    std::cout << "Screenshot: " << std::filesystem::absolute(path).string() << std::endl;
}

// Pixels of the colour, or with lightLevel, of every channel at least that:
// small white text is mostly antialiased.
int CountIn(const sf::Image& image, const sf::IntRect& area, const sf::Color& colour,
            int lightLevel = 256)
{
    int count = 0;
    const sf::Vector2u size = image.getSize();
    for (int y = std::max(area.top, 0);
         y < std::min(area.top + area.height, static_cast<int>(size.y)); ++y)
    {
        for (int x = std::max(area.left, 0);
             x < std::min(area.left + area.width, static_cast<int>(size.x)); ++x)
        {
            const sf::Color pixel =
                image.getPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            if (pixel == colour ||
                (pixel.r >= lightLevel && pixel.g >= lightLevel && pixel.b >= lightLevel))
            {
                ++count;
            }
        }
    }
    return count;
}

// Over the avatar centred at the window pixel (x, y): an avatar shows 72
// pixels high, and the name sits just above it.
// The intruder's long name reaches within 150 pixels of the middle.
sf::IntRect NameArea(int x, int y, int halfWidth = 100)
{
    return sf::IntRect(x - halfWidth, y - 36 - 40, 2 * halfWidth, 38);
}

class MenuAndNamesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(server.Start());
    }

    void TearDown() override
    {
        for (RunningClient* client : {&first, &second})
        {
            EXPECT_EQ(client->Stop(), "");
        }
        EXPECT_EQ(server.Stop(), "");
    }

    void StartClient(RunningClient& client, const std::vector<std::string>& arguments, int x)
    {
        ASSERT_TRUE(client.Start(arguments));
        ASSERT_TRUE(client.PlaceWindow(x)) << client.Err();
    }

    // Clicks into the box of the menu's row (0 name, 1 address, 2 port),
    // empties it (the texts here are at most 11 characters, a carriage
    // return included) and types the text.
    void Retype(const RunningClient& client, int row, const std::string& text)
    {
        ASSERT_TRUE(DesktopTools::Click(client.Window(), 300, 115 + 100 * row, 1));
        for (int index = 0; index < 12; ++index)
        {
            ASSERT_TRUE(DesktopTools::Key("BackSpace"));
        }
        ASSERT_TRUE(DesktopTools::Type(text));
    }

    XvfbDisplay display{3840, 1080};
    RunningServer server;
    RunningClient first{"first"};
    RunningClient second{"second"};
};
} // namespace

TEST_F(MenuAndNamesEndToEndTest, TheMenuGreetsTheServerTypedAndKeepsABadPortOpen)
{
    // The boxes start with what the options say: a server nobody runs.
    StartClient(first, {"--menu", "--name", "Ana", "--server", "127.0.0.1:1"}, 0);
    ASSERT_TRUE(DesktopTools::Focus(first.Window()));
    Retype(first, 1, "127.0.0.1");
    Retype(first, 2, "99999");
    ASSERT_TRUE(DesktopTools::Key("Return"));

    sf::Image image;
    const bool refused = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(first.Window(), image) &&
                   CountIn(image, sf::IntRect(100, 395, 800, 40), kProblemColour) > 20;
        },
        RunningClient::kTimeout);
    EXPECT_TRUE(refused) << "the line about the port under the boxes";
    SaveScreenshot(image, "menu-bad-port");
    EXPECT_TRUE(first.IsRunning());

    // The carriage return Enter typed into the port box goes with the rest.
    Retype(first, 2, std::to_string(server.Port()));
    ASSERT_TRUE(DesktopTools::CaptureWindow(first.Window(), image));
    SaveScreenshot(image, "menu-filled");
    ASSERT_TRUE(DesktopTools::Key("Return"));
    ASSERT_TRUE(server.WaitForLine(kConnected)) << server.Out();
    EXPECT_TRUE(first.WaitForLog(RunningClient::kConnectedLogLine));
    // The name typed in the menu's first box came from --name and is greeted.
    EXPECT_NE(server.Log().find("Message: Ana\n"), std::string::npos);

    ASSERT_TRUE(DesktopTools::RequestClose(first.Window()));
    EXPECT_EQ(first.WaitForExit(RunningClient::kTimeout), 0);
}

TEST_F(MenuAndNamesEndToEndTest, EscapeAndClosingTheMenuQuitWithoutGreeting)
{
    StartClient(first, {"--menu", "--server", "127.0.0.1:" + std::to_string(server.Port())}, 0);
    StartClient(second, {"--menu", "--server", "127.0.0.1:" + std::to_string(server.Port())}, 1920);
    // A key pressed before the new window takes the focus is lost: pressed
    // again until the program has ended.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            DesktopTools::Focus(first.Window());
            DesktopTools::Key("Escape");
            return !first.IsRunning();
        },
        RunningClient::kTimeout));
    EXPECT_EQ(first.WaitForExit(RunningClient::kTimeout), 0);
    ASSERT_TRUE(DesktopTools::RequestClose(second.Window()));
    EXPECT_EQ(second.WaitForExit(RunningClient::kTimeout), 0);
    EXPECT_EQ(server.Out().find(kConnected), std::string::npos);
}

TEST_F(MenuAndNamesEndToEndTest, ARemoteAvatarShowsItsNameAboveItAndHostileNamesAreTamed)
{
    const std::string serverText = "127.0.0.1:" + std::to_string(server.Port());
    StartClient(first, {"--server", serverText, "--name", "Ana"}, 0);
    ASSERT_TRUE(first.WaitForLog(RunningClient::kConnectedLogLine));
    StartClient(second, {"--server", serverText}, 1920);
    ASSERT_TRUE(second.WaitForLog(RunningClient::kConnectedLogLine));

    // A third player greets with a name made to hurt: terminal escapes,
    // control characters, bytes that are not UTF-8, a message field full.
    std::string hostile = "\x1b[2J\x1b]0;pwned\x07\xff\xfe\xc3";
    while (hostile.size() < PacketBody::kMessageSize - 1)
    {
        hostile += "W\x01";
    }
    UdpTestSocket intruder;
    ASSERT_TRUE(intruder.SendPacket(MakeSentPacket(7, MessageType::Hello, hostile.c_str(), 1),
                                    server.Address()));
    Packet welcome;
    ASSERT_TRUE(ReceiveMatching(
        intruder, welcome,
        [](const Packet& packet) { return packet.GetHeader().messageType == MessageType::Welcome; },
        RunningClient::kTimeout));
    // It stands at (300, 100): right of the spawn point, 480 pixels from the
    // middle of a view centred there.
    ASSERT_TRUE(server.Report(intruder, 7, 2, welcome.GetBody().entityID, 300.0f, 100.0f));
    ASSERT_TRUE(second.WaitForLog("NetworkingComponentServer(): Player position received. \n"));

    // The second window: Ana's red avatar over its own player in the middle,
    // her name above it; the intruder's avatar with its tamed name.
    sf::Image image;
    const bool named = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(second.Window(), image) &&
                   CountIn(image, NameArea(960, 540), sf::Color::White, 200) > 20 &&
                   CountIn(image, NameArea(1440, 540), sf::Color::White, 200) > 20;
        },
        RunningClient::kTimeout);
    SaveScreenshot(image, "named-match-second-window");
    EXPECT_TRUE(named) << "names above both remote avatars";
    EXPECT_GT(CountIn(image, sf::IntRect(900, 500, 120, 80), sf::Color::Red), 0);

    // The first window: the second player has no name, so nothing is written
    // over its avatar, while the intruder's name is.
    const bool namedOnFirst = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(first.Window(), image) &&
                   CountIn(image, NameArea(1440, 540), sf::Color::White, 200) > 20;
        },
        RunningClient::kTimeout);
    SaveScreenshot(image, "named-match-first-window");
    EXPECT_TRUE(namedOnFirst) << "the intruder's name on the first window";
    EXPECT_EQ(CountIn(image, NameArea(960, 540), sf::Color::White, 200), 0);

    for (RunningClient* client : {&first, &second})
    {
        EXPECT_TRUE(client->IsRunning()) << client->Name();
        ASSERT_TRUE(DesktopTools::RequestClose(client->Window()));
        EXPECT_EQ(client->WaitForExit(RunningClient::kTimeout), 0) << client->Name();
    }
}

// M opens the connection menu over the game, its typed texts inside their
// boxes; a new port and Enter leave the first server as closing the window
// does and join the second as a new player.
TEST_F(MenuAndNamesEndToEndTest, MOpensTheMenuOverTheGameAndEnterMovesThePlayerToAnotherServer)
{
    RunningServer other;
    ASSERT_TRUE(other.Start());
    StartClient(first, {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--name", "Ana"},
                0);
    ASSERT_TRUE(first.WaitForLog(RunningClient::kConnectedLogLine));
    ASSERT_TRUE(server.WaitForLine(kConnected));

    sf::Image image;
    const sf::IntRect nameBox(200, 100, 200, 30);
    // A key pressed before the new window takes the focus is lost: pressed
    // again until the menu shows.
    const bool opened = WaitUntil(
        [&]
        {
            DesktopTools::Focus(first.Window());
            DesktopTools::Key("m");
            return WaitUntil(
                [&]
                {
                    return DesktopTools::CaptureWindow(first.Window(), image) &&
                           CountIn(image, nameBox, sf::Color::White) > 3000;
                },
                1000);
        },
        RunningClient::kTimeout);
    SaveScreenshot(image, "menu-over-the-game");
    ASSERT_TRUE(opened) << "the menu's boxes over the game";
    // "Ana" in black inside the name box, nothing of it above the box.
    EXPECT_GT(CountIn(image, nameBox, sf::Color::Black), 20);
    EXPECT_EQ(CountIn(image, sf::IntRect(200, 80, 200, 20), sf::Color::Black), 0);

    Retype(first, 2, std::to_string(other.Port()));
    ASSERT_TRUE(DesktopTools::Key("Return"));
    EXPECT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client disconnected."))
        << server.Out();
    ASSERT_TRUE(other.WaitForLine(kConnected)) << other.Out();
    EXPECT_TRUE(first.WaitForLog(RunningClient::kConnectedLogLine, 2));
    EXPECT_NE(other.Log().find("Message: Ana\n"), std::string::npos);
    // Enter saved what it played with, for the next start.
    std::ifstream saved(first.ConfigFolder() + "/zentrofa/client.conf");
    const std::string settings((std::istreambuf_iterator<char>(saved)),
                               std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("port = " + std::to_string(other.Port()) + "\n"), std::string::npos)
        << settings;

    ASSERT_TRUE(DesktopTools::RequestClose(first.Window()));
    EXPECT_EQ(first.WaitForExit(RunningClient::kTimeout), 0);
    EXPECT_TRUE(other.WaitForLine("NetworkingComponentServer(): Client disconnected."));
    EXPECT_EQ(other.Stop(), "");
}

// Started where no server listens, the client says so on its screen and, once,
// on its console and in its log; a server started there afterwards welcomes it.
TEST_F(MenuAndNamesEndToEndTest, WithNoServerTheClientSaysSoOnceAndJoinsOneThatStartsLater)
{
    const std::uint16_t port = RunningServer::FreePort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    const std::string noAnswer = "ServerConnection(Status): No answer from " + where + ".";
    StartClient(first, {"--server", where}, 0);
    ASSERT_TRUE(first.WaitForOut(noAnswer));
    ASSERT_TRUE(first.WaitForLog(noAnswer + " \n"));
    sf::Image image;
    // The HUD's line in the top-right corner, white on its dark panel: long
    // enough to reach far left of where "Connecting to ..." ends, and of the
    // keys' help line below it.
    const bool shown = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(first.Window(), image) &&
                   CountIn(image, sf::IntRect(960, 0, 400, 80), sf::Color::White, 200) > 100;
        },
        RunningClient::kTimeout);
    SaveScreenshot(image, "no-answer");
    EXPECT_TRUE(shown) << "the no-answer line";

    RunningServer late;
    ASSERT_TRUE(late.StartOn(port));
    ASSERT_TRUE(late.WaitForLine(kConnected)) << late.Out();
    EXPECT_TRUE(first.WaitForLog(RunningClient::kConnectedLogLine));
    EXPECT_EQ(CountOf(first.Out(), noAnswer), 1);
    EXPECT_EQ(CountOf(first.Log(), noAnswer), 1);

    ASSERT_TRUE(DesktopTools::RequestClose(first.Window()));
    EXPECT_EQ(first.WaitForExit(RunningClient::kTimeout), 0);
    EXPECT_EQ(late.Stop(), "");
}
