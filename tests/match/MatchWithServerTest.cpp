// A client component of the client program against the real Server: the
// greeting, the welcome, and the position reports of the registered player.
// A test socket greets the server too and stands in for a second player.
#include "Engine/GameObject.h"
#include "Managers/GameManager.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "PositionChecks.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "UdpTestSocket.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Differs from kPlayerID because NextRelay tells the two players' packets apart by this id alone.
constexpr std::uint64_t kRelayObserverID = 0x0B;
constexpr std::uint64_t kPlayerID = 0xA11CE0000001ull;

// Message numbers of the packets the server logged from one client, in order.
std::vector<unsigned> LoggedMessageNumbers(const std::string& log, std::uint64_t clientID)
{
    // The line break after the id makes it match whole, so client 11 is not taken for client 1101.
    // The text ends where the digits of the number begin.
    const std::string head = "From clientID: " + std::to_string(clientID) + "\nMessageNumber: ";
    std::vector<unsigned> numbers;
    for (std::size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1))
    {
        // The substring runs to the end of the log, but stoul stops at the first character that is
        // not a digit, so only this packet's number is read.
        numbers.push_back(static_cast<unsigned>(std::stoul(log.substr(at + head.size()))));
    }
    return numbers;
}

// The client's id, message counter and entity maps, the program settings and the GameManager are
// shared by the whole process. SetUp therefore puts a known state in place before each case and
// TearDown clears it again, except for the counter, which the cases only compare with firstNumber.
class MatchWithServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client program keeps the first id it is given: each case starts
        // as a program that has not greeted yet.
        NetworkingComponentClient::clientID.store(0);
        ASSERT_TRUE(server.Start());
        // Where the program's --server option would send the position reports.
        ProgramSettings settings = saved;
        // The port is read only after the server has started. The other settings stay as saved.
        settings.serverPort = server.Port();
        ProgramSettings::Set(settings);

        // The observer greets first, so it hears everything that follows.
        ASSERT_TRUE(observer.SendPacket(
            MakeSentPacket(kRelayObserverID, MessageType::Hello, "hello", 1), server.Address()));
        // Both answers to the observer's own greeting are taken off its socket here. The welcome
        // carries player id 0, so NextRelay would not skip it and would hand it to a case as the
        // player's packet.
        Packet ownHello;
        Packet welcome;
        ASSERT_TRUE(observer.ReceivePacket(ownHello, RunningServer::kTimeout));
        ASSERT_TRUE(observer.ReceivePacket(welcome, RunningServer::kTimeout));

        player = new GameObject();
        ASSERT_TRUE(player->Init(Vector2<float>(100.0f, 100.0f), 20.0f, sf::Color::Blue));
        manager->SetPlayer(player);
        // The counter is the process's: earlier cases have moved it on.
        firstNumber = NetworkingComponentClient::nextMessageNumber.load();
    }

    void TearDown() override
    {
        // Receiving ends before anything is torn down, since the entity maps below are cleared
        // without taking entitiesMutex.
        client.StopReceiving();
        manager->Uninit();
        EXPECT_EQ(server.Stop(), "");
        ProgramSettings::Set(saved);
        NetworkingComponentClient::localEntities.clear();
        NetworkingComponentClient::remotePlayers.clear();
        NetworkingComponentClient::clientID.store(0);
    }

    // The client program's greeting, as its entry point makes it.
    void Greet()
    {
        ASSERT_TRUE(client.Init(kPlayerID, NetworkProtocol::UDP));
        ASSERT_TRUE(client.Setup("127.0.0.1", server.Port()));
        Packet hello;
        hello.Init(0, MessageType::Hello, "hello", 0);
        // The packet is built with zeros, yet the cases expect the server to see kPlayerID and a
        // number from the shared counter: both are filled in on sending.
        ASSERT_TRUE(client.Send(hello));
        ASSERT_TRUE(client.StartReceiving());
    }

    // Polls the client's own entity map until the fixture's player appears in it and returns the
    // id it is stored under. Zero means the wait ran out, so callers check for it before going on.
    std::uint32_t WelcomedEntity()
    {
        std::uint32_t entity = 0;
        WaitUntil(
            [&]
            {
                // Taken anew for each poll and released between polls, so that the receiving side
                // can add the entity meanwhile.
                const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
                for (const auto& [id, object] : NetworkingComponentClient::localEntities)
                {
                    if (object == player)
                    {
                        entity = id;
                    }
                }
                return entity != 0;
            },
            RunningServer::kTimeout);
        return entity;
    }

    // The next packet the observer hears that is not a relay of its own.
    bool NextRelay(Packet& packet)
    {
        // The timeout applies to each packet, not to the whole search: every skipped packet starts
        // a new wait.
        while (observer.ReceivePacket(packet, RunningServer::kTimeout))
        {
            if (packet.GetBody().playerUUID != kRelayObserverID)
            {
                return true;
            }
        }
        return false;
    }

    std::string ClientLog() const
    {
        return ReadWholeFile(folder.Path() +
                             "/VornWorks/Zentrofa/Client/ThreadsLogs/Thread_0.logs");
    }
    std::string ServerLog() const { return server.Log(); }

    const ProgramSettings saved = ProgramSettings::Get();
    // The folder is declared before the variable that points into it, and both before the client,
    // so the path exists first and goes last.
    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
    RunningServer server;
    UdpTestSocket observer;
    NetworkingComponentClient client;
    GameManager* manager = GameManager::GetInstance();
    GameObject* player = nullptr;
    std::uint32_t firstNumber = 0;
};
} // namespace

TEST_F(MatchWithServerTest, GreetingIsWelcomedAndOwnRelayIsSkipped)
{
    Greet();
    const std::uint32_t entity = WelcomedEntity();
    ASSERT_NE(entity, 0u);

    Packet relayedHello;
    ASSERT_TRUE(NextRelay(relayedHello));
    EXPECT_EQ(relayedHello.GetHeader().messageType, MessageType::Hello);
    EXPECT_EQ(relayedHello.GetBody().playerUUID, kPlayerID);
    EXPECT_EQ(relayedHello.GetBody().entityID, entity);

    // The welcome is expected after the skipped relay, so once its line is in the log both entries
    // can be looked up in a single reading.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return ClientLog().find("NetworkingComponentServer(): Connected to the server. \n") !=
                   std::string::npos;
        },
        RunningServer::kTimeout));
    const std::string log = ClientLog();
    // The search text spans the packet's dump and the line after it, which ties the verdict to
    // this very packet and entity.
    const std::size_t skipped =
        log.find("Message: hello\nPlayerUUID: " + std::to_string(kPlayerID) +
                 "\nEntityID: " + std::to_string(entity) + "\n=================== \n" +
                 "NetworkingComponentServer(): The packet received is not for this client. \n");
    const std::size_t welcomed = log.find(
        "Message: welcome\nPlayerUUID: 0\nEntityID: " + std::to_string(entity) +
        "\n=================== \n" + "NetworkingComponentServer(): Connected to the server. \n");
    EXPECT_NE(skipped, std::string::npos) << log;
    EXPECT_NE(welcomed, std::string::npos) << log;
    EXPECT_LT(skipped, welcomed);
}

TEST_F(MatchWithServerTest, MovesOfTheWelcomedPlayerAreReportedAndNothingElseIs)
{
    Greet();
    const std::uint32_t entity = WelcomedEntity();
    ASSERT_NE(entity, 0u);
    Packet relayedHello;
    // The relay of the greeting is taken first, so the loop below meets nothing but moves.
    ASSERT_TRUE(NextRelay(relayedHello));

    player->SetPosition(Vector2<float>(150.0f, 120.5f), kCenter);
    GameObject scenery;
    ASSERT_TRUE(scenery.Init(Vector2<float>(0.0f, 0.0f), 5.0f, sf::Color::Red));
    scenery.SetPosition(Vector2<float>(30.0f, 30.0f), kCenter);
    player->SetPosition(-12.25f, 7.0f, Vector2<float>(0.0f, 0.0f)); // top-left anchor

    // Reports carry the centre. With radius 20, the top-left corner (-12.25, 7) gives (-12.25 +
    // 20, 7 + 20) = (7.75, 27). A report of the scenery's move would arrive between these two and
    // fail the second comparison.
    const Vector2<float> expected[] = {Vector2<float>(150.0f, 120.5f),
                                       Vector2<float>(7.75f, 27.0f)};
    for (const Vector2<float>& centre : expected)
    {
        Packet move;
        ASSERT_TRUE(NextRelay(move));
        EXPECT_EQ(move.GetHeader().messageType, MessageType::PlayerPosition);
        EXPECT_EQ(move.GetHeader().clientID, kPlayerID);
        EXPECT_EQ(move.GetBody().MessageText(), "Player position update");
        EXPECT_EQ(move.GetBody().playerUUID, kPlayerID);
        EXPECT_EQ(move.GetBody().entityID, entity);
        EXPECT_FLOAT_EQ(move.GetBody().position.x, centre.x);
        EXPECT_FLOAT_EQ(move.GetBody().position.y, centre.y);
    }

    // The greeting, then the two reports: the scenery's move sent nothing.
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load() - firstNumber, 3u);
    // The server writes its log in its own time, so the three entries are awaited before their
    // numbers are compared. With firstNumber 4 they are 4, 5 and 6.
    ASSERT_TRUE(WaitUntil([&] { return LoggedMessageNumbers(ServerLog(), kPlayerID).size() == 3; },
                          RunningServer::kTimeout));
    EXPECT_EQ(LoggedMessageNumbers(ServerLog(), kPlayerID),
              (std::vector<unsigned>{firstNumber, firstNumber + 1, firstNumber + 2}));
}

TEST_F(MatchWithServerTest, MovesBeforeTheWelcomeSendNothing)
{
    // Greet is not called here, so the player has no entity id yet. The counter shows at once that
    // nothing was sent, without waiting for a packet that should not come.
    player->SetPosition(Vector2<float>(111.0f, 100.0f), kCenter);
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), firstNumber);
}
