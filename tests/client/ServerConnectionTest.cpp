// The client's connection keeper against a test socket standing in for the
// server, on a port of its own. The frame clock is the test's: each Tick says
// what time it is. The client's message numbers are the process's counter,
// one per packet sent, so consecutive numbers on what the server receives
// show that nothing else was sent in between.
#include "Net/ServerConnection.h"
#include "CapturedOutput.h"
#include "Engine/GameObject.h"
#include "Managers/GameManager.h"
#include "Match/LinkQuality.h"
#include "Match/Match.h"
#include "Net/ClientPacketHandler.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "Net/ReportOrder.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "Platform/PlatformClock.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int kConnectTimeout = 20000;
constexpr std::uint64_t kClientID = 0xC0FFEE;
constexpr std::uint32_t kEntity = 0xE1;

class ServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsOpen());
        NetworkingComponentClient::clientID.store(0);
        player = new GameObject();
        ASSERT_TRUE(player->Init(Vector2<float>(140.0f, 90.0f), 20.0f, sf::Color::Blue));
        manager->SetPlayer(player);
        outCapture.emplace();
        errCapture.emplace(CapturedOutput::Stream::Error);
    }

    void TearDown() override
    {
        connection.Close();
        EndCapture();
        manager->Uninit();
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities.clear();
        NetworkingComponentClient::remotePlayers.clear();
        NetworkingComponentClient::clientID.store(0);
        NetworkingComponentClient::sessionToken.store(0);
        ClientReportOrder().Restart();
    }

    // What the console got since SetUp; failures are shown from here on.
    void EndCapture()
    {
        if (outCapture)
        {
            out = outCapture->End();
            err = errCapture->End();
            outCapture.reset();
            errCapture.reset();
        }
    }

    bool Open(std::uint32_t now)
    {
        return connection.Open(kClientID, "127.0.0.1", server.LocalPort(), now);
    }

    void Tick(std::initializer_list<std::uint32_t> times)
    {
        for (const std::uint32_t now : times)
        {
            connection.Tick(now);
        }
    }

    // The next packet the server receives, which must come from the greeting's
    // socket, be of the given type and follow the one before without a gap.
    Packet Expect(MessageType type)
    {
        Packet packet;
        Platform::SocketAddress from{};
        EXPECT_TRUE(server.ReceivePacket(packet, kConnectTimeout, &from));
        EXPECT_EQ(packet.GetHeader().messageType, type);
        EXPECT_EQ(packet.GetHeader().clientID, kClientID);
        if (packet.GetHeader().messageType == MessageType::Hello && lastNumber == 0)
        {
            client = from;
        }
        else
        {
            EXPECT_EQ(packet.GetHeader().messageNumber, lastNumber + 1) << "something in between";
            EXPECT_EQ(from.port, client.port) << "not from the greeting's socket";
        }
        lastNumber = packet.GetHeader().messageNumber;
        return packet;
    }

    void ExpectReport(std::uint32_t entityID)
    {
        const Packet report = Expect(MessageType::PlayerPosition);
        EXPECT_EQ(report.GetBody().entityID, entityID);
        EXPECT_EQ(report.GetBody().playerUUID, kClientID);
        EXPECT_FLOAT_EQ(report.GetBody().position.x, 140.0f);
        EXPECT_FLOAT_EQ(report.GetBody().position.y, 90.0f);
    }

    // The server's packet, once the receive thread has taken it.
    void Answer(const Packet& packet)
    {
        const std::uint32_t heard = connection.GetComponent().GetHeardCount();
        ASSERT_TRUE(server.SendPacket(packet, client));
        ASSERT_TRUE(WaitUntil([&] { return connection.GetComponent().GetHeardCount() > heard; },
                              kConnectTimeout));
    }

    void Welcome(std::uint32_t entityID)
    {
        const std::uint32_t welcomes = connection.GetComponent().GetWelcomeCount();
        Answer(MakeSentPacket(0, MessageType::Welcome, "welcome", ++serverNumber, entityID));
        ASSERT_TRUE(WaitUntil([&]
                              { return connection.GetComponent().GetWelcomeCount() > welcomes; },
                              kConnectTimeout));
    }

    // A spectator's greeting, with where its camera looked and, once it has
    // one, its token.
    void ExpectWatcherHello(float x, float y, std::uint64_t token)
    {
        const Packet hello = Expect(MessageType::Hello);
        SpectatorSection section;
        ASSERT_EQ(SpectatorSection::ReadFrom(hello, section), RecordReader::Result::Read);
        EXPECT_TRUE(section.hasCamera);
        EXPECT_FLOAT_EQ(section.camera.x, x);
        EXPECT_FLOAT_EQ(section.camera.y, y);
        SessionToken carried;
        const RecordReader::Result read = SessionToken::ReadFrom(hello, carried);
        if (token == 0)
        {
            EXPECT_EQ(read, RecordReader::Result::Absent);
        }
        else
        {
            ASSERT_EQ(read, RecordReader::Result::Read);
            EXPECT_EQ(carried.value, token);
        }
    }

    // A Welcome with a token, acknowledging a spectator or not.
    void WelcomeWith(std::uint64_t token, bool asSpectator)
    {
        Packet welcome =
            MakeSentPacket(0, MessageType::Welcome, "welcome", ++serverNumber, kEntity);
        SessionToken section;
        section.value = token;
        ASSERT_TRUE(section.WriteTo(welcome));
        if (asSpectator)
        {
            ASSERT_TRUE(SpectatorSection().WriteTo(welcome));
        }
        welcome.StampChecksum();
        const std::uint32_t welcomes = connection.GetComponent().GetWelcomeCount();
        Answer(welcome);
        ASSERT_TRUE(WaitUntil([&]
                              { return connection.GetComponent().GetWelcomeCount() > welcomes; },
                              kConnectTimeout));
    }

    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
    UdpTestSocket server;
    GameManager* manager = GameManager::GetInstance();
    GameObject* player = nullptr;
    ServerConnection connection;
    Platform::SocketAddress client{};
    std::uint32_t lastNumber = 0;
    std::uint32_t serverNumber = 0;
    std::optional<CapturedOutput> outCapture;
    std::optional<CapturedOutput> errCapture;
    std::string out;
    std::string err;
};
} // namespace

TEST_F(ServerConnectionTest, GreetsEverySecondUntilWelcomedThenReportsAtOnceAndEveryTwoSeconds)
{
    ASSERT_TRUE(Open(1000));
    EXPECT_TRUE(connection.IsOnline());
    Expect(MessageType::Hello);
    Tick({1000, 1500, 1999, 2000});
    Expect(MessageType::Hello);
    Tick({2600, 2999, 3000});
    Expect(MessageType::Hello);
    EXPECT_FALSE(connection.IsWelcomed());

    Welcome(kEntity);
    // Right after the Welcome, from the greeting's socket, standing still.
    Tick({3100});
    EXPECT_TRUE(connection.IsWelcomed());
    ExpectReport(kEntity);
    Tick({3200, 4000, 5099, 5100});
    ExpectReport(kEntity);
    Tick({6000, 7099, 7100});
    ExpectReport(kEntity);

    // Nothing went out between the last report and the goodbye.
    connection.Close();
    Expect(MessageType::Disconnect);
}

TEST_F(ServerConnectionTest, AWelcomedClientThatHearsNothingForFiveSecondsGreetsAgain)
{
    ASSERT_TRUE(Open(0));
    Expect(MessageType::Hello);
    Welcome(kEntity);
    Tick({100});
    ExpectReport(kEntity);

    // Its own reports coming back count as hearing from the server.
    Tick({2100});
    ExpectReport(kEntity);
    Answer(MakeSentPacket(kClientID, MessageType::PlayerPosition, "Player position update",
                          ++serverNumber, kEntity, kClientID, 140.0f, 90.0f));
    Tick({4000, 4100});
    ExpectReport(kEntity);
    Tick({6100});
    ExpectReport(kEntity);
    Tick({8100});
    ExpectReport(kEntity);

    // Silent since 4000: the server has gone, perhaps to start again.
    Tick({8999});
    EXPECT_TRUE(connection.IsWelcomed());
    Tick({9000});
    EXPECT_FALSE(connection.IsWelcomed());
    Expect(MessageType::Hello);
    Tick({9500, 10000});
    Expect(MessageType::Hello);

    // Welcomed anew with another entity: that is the one reported from now.
    Welcome(kEntity + 1);
    Tick({10100});
    ExpectReport(kEntity + 1);
    EXPECT_EQ(NetworkingComponentClient::localEntities.size(), 1u);
    connection.Close();
    Expect(MessageType::Disconnect);
}

// The goodbye leaves before the receive thread stops, which shuts the socket
// down: sent afterwards it would never go out.
TEST_F(ServerConnectionTest, ClosingSaysGoodbyeFromTheGreetingSocket)
{
    ASSERT_TRUE(Open(0));
    Expect(MessageType::Hello);
    Welcome(kEntity);
    connection.Close();
    EXPECT_FALSE(connection.IsOnline());
    const Packet goodbye = Expect(MessageType::Disconnect);
    EXPECT_EQ(goodbye.GetBody().playerUUID, kClientID);
    // Closed once: nothing more goes out, whatever the clock says.
    const std::uint32_t next = NetworkingComponentClient::nextMessageNumber.load();
    connection.Close();
    Tick({100, 1100, 20000});
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), next);
}

// Without a socket the game plays offline: said once by the component, and
// then no greeting, no receive thread and no error lines frame after frame.
TEST_F(ServerConnectionTest, WithoutASocketNothingIsSentAndNoThreadStarts)
{
    // The undefined-behaviour checker looks at each class of object once,
    // through a pipe, which it could not open below: it meets them here.
    {
        NetworkingComponentClient warmUp;
        ASSERT_TRUE(warmUp.Init(0, NetworkProtocol::UDP));
        ASSERT_TRUE(warmUp.Setup("127.0.0.1", server.LocalPort()));
        warmUp.Cleanup();
    }
    const std::uint32_t next = NetworkingComponentClient::nextMessageNumber.load();
    // No descriptor can be had while the limit is the lowest free one.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = dup(STDERR_FILENO);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const bool opened = Open(0);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(connection.IsOnline());
    for (std::uint32_t now = 0; now <= 30000; now += 100)
    {
        connection.Tick(now);
    }
    connection.Close();
    EndCapture();
    const std::string& output = out;
    const std::string& errors = err;

    EXPECT_EQ(errors, "NetworkingComponent(): Socket error - Code: 24\n");
    EXPECT_EQ(output.find("NetworkingComponent(): Socket initialized successfully\n"
                          "NetworkingComponent(): Target structure successfully initialized"),
              0u);
    EXPECT_EQ(CountOf(output, "Socket initialized"), 1) << "only the warm-up's socket: " << output;
    EXPECT_EQ(output.find("error"), std::string::npos);
    EXPECT_EQ(output.find("Waiting a message"), std::string::npos);
    EXPECT_EQ(output.find("sent."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs"))
        << "a receive thread started";
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), next);
}

// What the HUD says of the connection: connecting; after five seconds
// without a word from the server, that it does not answer (said once on the
// console and in the log, however long the silence); then, once it answers,
// the server, the ping its own report's round trip gives, and the players.
TEST_F(ServerConnectionTest, StatusSaysConnectingThenNoAnswerOnceThenServerPingAndPlayers)
{
    Match::Get().Reset();
    LinkQuality::Get().Reset();
    const std::string where = "127.0.0.1:" + std::to_string(server.LocalPort());
    const std::string noAnswer = "ServerConnection(Status): No answer from " + where + ".";
    ASSERT_TRUE(Open(0));
    Expect(MessageType::Hello);
    EXPECT_EQ(connection.StatusLines(), std::vector<std::string>{"Connecting to " + where + "..."});
    Tick({1000, 2000, 4999});
    EXPECT_FALSE(connection.IsSilent());
    Tick({5000});
    EXPECT_TRUE(connection.IsSilent());
    EXPECT_EQ(connection.StatusLines(),
              std::vector<std::string>{"No answer from " + where +
                                       ". Is a Server running there? Press M for the connection "
                                       "menu."});
    Tick({6000, 9000, 12000});

    Welcome(kEntity);
    Tick({12100});
    EXPECT_FALSE(connection.IsSilent());
    EXPECT_EQ(connection.StatusLines(),
              (std::vector<std::string>{"Server " + where, "Ping ?", "Players 1"}));
    // The server sends the report back, as it does to every sender.
    Packet report;
    ASSERT_TRUE(server.ReceivePacketOfType(report, MessageType::PlayerPosition, kConnectTimeout));
    Answer(report);
    ASSERT_TRUE(
        WaitUntil([&] { return connection.StatusLines().at(1) != "Ping ?"; }, kConnectTimeout));
    const std::string ping = connection.StatusLines().at(1);
    EXPECT_EQ(ping.rfind("Ping ", 0), 0u) << ping;
    EXPECT_EQ(ping.substr(ping.size() - 3), " ms") << ping;
    EXPECT_EQ(std::stoi(ping.substr(5)), LinkQuality::Get().Ping(Platform::GetMilliseconds()));

    // Said once, and handed to the receive thread's log.
    const std::string logs = folder.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs";
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            for (const auto& file : std::filesystem::directory_iterator(logs))
            {
                if (CountOf(ReadWholeFile(file.path().string()), noAnswer + " \n") == 1)
                {
                    return true;
                }
            }
            return false;
        },
        kConnectTimeout));
    connection.Close();
    EndCapture();
    EXPECT_EQ(CountOf(out, noAnswer + "\n"), 1) << out;
}

// A spectator reports nothing, though a player is registered: it greets
// with its camera, again at once with the token its Welcome brought, then
// once a second with wherever its camera looks by then.
TEST_F(ServerConnectionTest, ASpectatorKeepsAliveByGreetingWithItsTokenAndCamera)
{
    connection.SetSpectating(true);
    connection.SetCamera(Vector2<float>(250.0f, 75.0f));
    ASSERT_TRUE(Open(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(250.0f, 75.0f, 0));
    Tick({500, 999, 1000});
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(250.0f, 75.0f, 0));

    ASSERT_NO_FATAL_FAILURE(WelcomeWith(0x70C4E7, true));
    Tick({1100});
    EXPECT_TRUE(connection.IsWelcomed());
    EXPECT_FALSE(connection.IsRefusedAsSpectator());
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(250.0f, 75.0f, 0x70C4E7));
    connection.SetCamera(Vector2<float>(600.0f, 400.0f));
    Tick({1500, 2099, 2100});
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(600.0f, 400.0f, 0x70C4E7));
    ASSERT_NO_FATAL_FAILURE(WelcomeWith(0x70C4E7, true));
    Tick({2200, 3099, 3100});
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(600.0f, 400.0f, 0x70C4E7));
    EXPECT_EQ(connection.StatusLines(),
              (std::vector<std::string>{"Watching 127.0.0.1:" + std::to_string(server.LocalPort()),
                                        "Players 0"}));

    connection.Close();
    Expect(MessageType::Disconnect);
}

// A server that takes no spectators welcomes it as a player: the connection
// says so, greets no more, and its goodbye gives the place back.
TEST_F(ServerConnectionTest, ASpectatorWelcomedAsAPlayerIsRefused)
{
    connection.SetSpectating(true);
    ASSERT_TRUE(Open(0));
    ASSERT_NO_FATAL_FAILURE(ExpectWatcherHello(0.0f, 0.0f, 0));
    ASSERT_NO_FATAL_FAILURE(WelcomeWith(0x5EED, false));
    Tick({100});
    EXPECT_TRUE(connection.IsRefusedAsSpectator());
    EXPECT_FALSE(connection.IsWelcomed());
    connection.Close();
    Expect(MessageType::Disconnect);
}
