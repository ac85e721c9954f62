// What a move of a game object says and sends, against a test socket standing
// in for the server: only the client's welcomed entities report their moves.
#include "ArenaClientSettings.h"
#include "CapturedOutput.h"
#include "Engine/GameObject.h"
#include "Net/NetworkingComponentClient.h"
#include "PositionChecks.h"
#include "UdpTestSocket.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace
{
constexpr int kReportTimeout = 5000;
// Stops just before the port, which is known only once the test socket exists; a test that
// compares the full text appends the port and the closing bracket.
const std::string kSocketLines =
    "NetworkingComponent(): Socket initialized successfully\n"
    "NetworkingComponent(): Target structure successfully initialized with ip address: "
    "[127.0.0.1:";
const std::string kSentLine = "NetworkingComponent(): Message of size 1056 bytes sent.\n";

class PositionReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramSettings settings = ArenaClientSettings();
        settings.serverAddress = "127.0.0.1";
        // The port comes from the test socket itself, so the reports arrive there.
        settings.serverPort = server.LocalPort();
        ProgramSettings::Set(settings);
        NetworkingComponentClient::clientID.store(0xAB);
        // Placed before any Welcome, so the starting position is not reported and the first packet
        // a test reads comes from its own move.
        ASSERT_TRUE(object.Init(Vector2<float>(10.0f, 20.0f), 5.0f, sf::Color::Blue));
    }
    void TearDown() override
    {
        // The entity map holds a bare pointer to the fixture's object, so it is emptied before
        // that object is destroyed.
        Forget();
        ProgramSettings::Set(saved);
        NetworkingComponentClient::clientID.store(0);
    }

    void Welcome(std::uint32_t entityID)
    {
        // The map is shared static state guarded by this mutex. The lock ends with the method, so
        // a later Move does not run while it is held.
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities[entityID] = &object;
    }
    void Forget()
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities.clear();
    }
    std::string Move(float x, float y)
    {
        return CaptureStdoutOf([&] { object.SetPosition(x, y, kCenter); });
    }

    // Copied while the fixture is being constructed, before SetUp replaces the settings, so
    // TearDown can put the earlier ones back.
    const ProgramSettings saved = ProgramSettings::Get();
    UdpTestSocket server;
    GameObject object;
};
} // namespace

TEST_F(PositionReportTest, AMoveOfAnObjectNotWelcomedMakesNoSocketAndSaysNothing)
{
    GameObject other;
    ASSERT_TRUE(other.Init(Vector2<float>(), Vector2<float>(4.0f, 4.0f), sf::Color::Red));
    Welcome(3);

    EXPECT_EQ(Move(30.0f, 40.0f).find(kSocketLines), 0u) << "the welcomed one reports";
    const std::string otherMoves = CaptureStdoutOf(
        [&]
        {
            for (int step = 0; step < 50; ++step)
            {
                other.SetPosition(static_cast<float>(step), 1.0f, kCenter);
            }
        });
    Forget();
    // The same object that reported a moment ago is now silent, which shows that being in the
    // entity map decides, not the object itself.
    const std::string forgottenMove = Move(50.0f, 60.0f);

    EXPECT_EQ(otherMoves, "");
    EXPECT_EQ(forgottenMove, "");
    // Steps run from 0 to 49, so x = 49 proves that the silent moves did take place.
    EXPECT_FLOAT_EQ(other.GetPosition(kCenter).x, 49.0f);
    EXPECT_FLOAT_EQ(object.GetPosition(kCenter).x, 50.0f);
    // Only the welcomed move reached the server.
    Packet report;
    ASSERT_TRUE(server.ReceivePacket(report, kReportTimeout));
    EXPECT_EQ(report.GetBody().position.x, 30.0f);
    // Expecting nothing means waiting out the whole timeout, hence a much shorter one than for an
    // expected packet.
    EXPECT_FALSE(server.ReceivePacket(report, 300));
}

TEST_F(PositionReportTest, AWelcomedEntitysMoveIsReportedThroughATemporarySocket)
{
    Welcome(7);

    const std::string said = Move(30.0f, 40.0f);

    // An exact comparison: the socket lines show that one was opened for this move, and nothing
    // else may be printed.
    EXPECT_EQ(said, kSocketLines + std::to_string(server.LocalPort()) + "].\n" + kSentLine);
    Packet report;
    ASSERT_TRUE(server.ReceivePacket(report, kReportTimeout));
    EXPECT_TRUE(HasValidChecksum(report));
    EXPECT_EQ(report.GetHeader().messageType, MessageType::PlayerPosition);
    EXPECT_EQ(report.GetHeader().clientID, 0xABu);
    // The entity ID is the key under which Welcome stored the object, while the client ID and
    // player UUID both carry the value set in SetUp.
    EXPECT_EQ(report.GetBody().entityID, 7u);
    EXPECT_EQ(report.GetBody().playerUUID, 0xABu);
    EXPECT_EQ(report.GetBody().position.x, 30.0f);
    EXPECT_EQ(report.GetBody().position.y, 40.0f);
    EXPECT_STREQ(report.GetBody().message, "Player position update");
}

TEST_F(PositionReportTest, AQuietClientReportsThroughItsLongLivedSocketWithoutALine)
{
    // Starts from the current settings so that the server address and port from SetUp are kept.
    ProgramSettings settings = ProgramSettings::Get();
    settings.quiet = true;
    ProgramSettings::Set(settings);
    NetworkingComponentClient greeter;
    std::string said = CaptureStdoutOf(
        [&]
        {
            ASSERT_TRUE(greeter.Init(0, NetworkProtocol::UDP));
            ASSERT_TRUE(greeter.Setup("127.0.0.1", server.LocalPort()));
        });
    Packet hello;
    hello.Init(0, MessageType::Hello, "hello", 0);
    // The greeting gives the server this socket's source port to compare with later. It is read
    // before any move, so the next packets received are the reports.
    ASSERT_TRUE(greeter.Send(hello));
    Platform::SocketAddress greetingFrom{};
    Packet greeting;
    ASSERT_TRUE(server.ReceivePacket(greeting, kReportTimeout, &greetingFrom));
    // A bare pointer to a local object: it must be cleared before greeter goes out of scope.
    NetworkingComponentClient::positionReporter = &greeter;
    Welcome(7);

    // Replaces the text captured while greeter was set up, so only what the moves print is
    // checked.
    said = Move(30.0f, 40.0f);
    said += Move(31.0f, 40.0f);
    // Cleared ahead of the ASSERT checks below, which can leave the test early; TearDown does not
    // reset it.
    NetworkingComponentClient::positionReporter = nullptr;

    EXPECT_EQ(said, "");
    for (const float x : {30.0f, 31.0f})
    {
        Platform::SocketAddress from{};
        Packet report;
        ASSERT_TRUE(server.ReceivePacket(report, kReportTimeout, &from));
        EXPECT_TRUE(HasValidChecksum(report));
        EXPECT_EQ(report.GetBody().entityID, 7u);
        EXPECT_EQ(report.GetBody().position.x, x);
        // The same source port for both reports shows that they went through greeter and not
        // through a socket opened for each move.
        EXPECT_EQ(from.port, greetingFrom.port) << "the greeting's socket";
    }
}
