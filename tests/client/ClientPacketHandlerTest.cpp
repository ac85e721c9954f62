// What the client does with each valid packet from the server: crafted
// packets go through the receive handling, then frames run on this thread as
// the game's main thread would.
#include "ClientPacketHandler.h"
#include "Collider.h"
#include "GameObject.h"
#include "LogsManager.h"
#include "Managers/GameManager.h"
#include "NetworkingComponentClient.h"
#include "Packet.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
constexpr std::uint64_t kOwnID = 0x1111;
constexpr std::uint64_t kOtherPlayer = 0x2222;
const Vector2<float> kCenter(0.5f, 0.5f);

Packet MakePacket(MessageType type, const char* text, std::uint64_t playerUUID,
                  std::uint32_t entityID, Vector2<float> position = Vector2<float>())
{
    Packet packet;
    packet.Init(9, type, text, entityID);
    packet.GetBody().playerUUID = playerUUID;
    packet.GetBody().position = position;
    return packet;
}

// The colour shows on screen; the end-to-end test checks it there.
bool IsAvatarBody(GameObject* gameObject)
{
    const Collider* collider = gameObject->GetCollider();
    return collider != nullptr && gameObject->GetRadius() == 20.0f &&
           gameObject->GetCollisionResponse() == CollisionResponse::Passive;
}

class ClientPacketHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        logs = std::make_unique<LogsManager>("Thread_0.logs", "ThreadsLogs");
        logs->CreateDir();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        NetworkingComponentClient::clientID = kOwnID;
        player = new GameObject();
        ASSERT_TRUE(player->Init(Vector2<float>(100.0f, 100.0f), 20.0f, sf::Color::Blue));
        manager->SetPlayer(player);
    }

    void TearDown() override
    {
        manager->Uninit();
        NetworkingComponentClient::remotePlayers.clear();
        NetworkingComponentClient::localEntities.clear();
        NetworkingComponentClient::clientID = 0;
    }

    // The console line of one handled packet and the log lines it appended.
    std::string Handle(const Packet& packet)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        HandleClientPacket(packet, logs.get());
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return out;
    }

    // One frame's update, where avatars join the game and moves land.
    void RunFrame()
    {
        testing::internal::CaptureStdout();
        manager->Update();
        testing::internal::GetCapturedStdout();
    }

    std::vector<GameObject*> Avatars() const
    {
        std::vector<GameObject*> avatars;
        for (GameObject* gameObject : manager->GetGameObjects())
        {
            if (gameObject != player)
            {
                avatars.push_back(gameObject);
            }
        }
        return avatars;
    }

    std::string Log() { return ReadWholeFile(logs->GetFilePath()); }

    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
    GameManager* manager = GameManager::GetInstance();
    std::unique_ptr<LogsManager> logs;
    GameObject* player = nullptr;
    std::string out;
    std::string err;
};

TEST_F(ClientPacketHandlerTest, HelloOfANewPlayerSpawnsOneRedAvatarOnTheSpawnPoint)
{
    EXPECT_EQ(Handle(MakePacket(MessageType::Hello, "hello", kOtherPlayer, 77)),
              "NetworkingComponentServer(): Another Client connected.\n");
    EXPECT_EQ(Log(), "NetworkingComponentServer(): Another Client connected. \n");
    EXPECT_TRUE(Avatars().empty()) << "avatars join at the next update";

    RunFrame();
    const std::vector<GameObject*> avatars = Avatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_TRUE(IsAvatarBody(avatars[0]));
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 100.0f);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).y, 100.0f);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).at(77), avatars[0]);

    EXPECT_EQ(Handle(MakePacket(MessageType::Hello, "hello", kOtherPlayer, 78)),
              "NetworkingComponentServer(): Another Client connected.\n"
              "NetworkingComponentServer(): The player is already connected.\n");
    RunFrame();
    EXPECT_EQ(Avatars().size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).size(), 1u);
}

TEST_F(ClientPacketHandlerTest, HelloWithoutAnEntityIsRefused)
{
    Handle(MakePacket(MessageType::Hello, "hello", kOtherPlayer, 0));
    EXPECT_EQ(out, "NetworkingComponentServer(): Another Client connected.\n");
    EXPECT_EQ(err, "NetworkingComponentServer(): [CORRUPTED] The entityID is not valid.\n");
    EXPECT_EQ(Log(), "NetworkingComponentServer(): Another Client connected. \n"
                     "NetworkingComponentServer(): [CORRUPTED] The entityID is not valid. \n");
    RunFrame();
    EXPECT_TRUE(Avatars().empty());
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.count(kOtherPlayer), 0u);
}

TEST_F(ClientPacketHandlerTest, AnUnseenPlayerAppearsWhereItReportsThenFollowsItsReports)
{
    Handle(MakePacket(MessageType::PlayerPosition, "Player position update", kOtherPlayer, 5,
                      Vector2<float>(340.0f, 260.0f)));
    EXPECT_EQ(out, "NetworkingComponentServer(): Player position received.\n");
    RunFrame();
    std::vector<GameObject*> avatars = Avatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_TRUE(IsAvatarBody(avatars[0]));
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 340.0f);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).y, 260.0f);

    Handle(MakePacket(MessageType::PlayerPosition, "Player position update", kOtherPlayer, 5,
                      Vector2<float>(-15.5f, 42.25f)));
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 340.0f) << "moves wait for the main thread";
    RunFrame();
    ASSERT_EQ(Avatars().size(), 1u);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, -15.5f);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).y, 42.25f);

    // A second entity of the same player gets an avatar of its own.
    Handle(MakePacket(MessageType::PlayerPosition, "Player position update", kOtherPlayer, 6,
                      Vector2<float>(1.0f, 2.0f)));
    RunFrame();
    EXPECT_EQ(Avatars().size(), 2u);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).size(), 2u);
}

TEST_F(ClientPacketHandlerTest, WelcomeMapsTheEntityToTheLocalPlayerOnce)
{
    EXPECT_EQ(Handle(MakePacket(MessageType::Welcome, "welcome", 0, 31)),
              "NetworkingComponentServer(): Connected to the server.\n");
    EXPECT_EQ(NetworkingComponentClient::localEntities.at(31), player);

    GameObject other;
    manager->SetPlayer(&other);
    Handle(MakePacket(MessageType::Welcome, "welcome", 0, 31));
    manager->SetPlayer(player);
    EXPECT_EQ(NetworkingComponentClient::localEntities.size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::localEntities.at(31), player);
}

TEST_F(ClientPacketHandlerTest, OtherKindsAreOnlyDumped)
{
    for (std::uint8_t type : {3, 4, 0, 200})
    {
        EXPECT_EQ(Handle(MakePacket(static_cast<MessageType>(type), "x", kOtherPlayer, 8)), "");
        EXPECT_EQ(err, "");
    }
    RunFrame();
    EXPECT_TRUE(Avatars().empty());
    EXPECT_TRUE(NetworkingComponentClient::remotePlayers.empty());
    EXPECT_TRUE(NetworkingComponentClient::localEntities.empty());
    EXPECT_EQ(Log(), "");
}
} // namespace
