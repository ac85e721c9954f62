// What the client does with each valid packet from the server: crafted
// packets go through the receive handling, then frames run on this thread as
// the game's main thread would.
#include "Net/ClientPacketHandler.h"
#include "CapturedOutput.h"
#include "Engine/Collider.h"
#include "Engine/GameObject.h"
#include "Logs/LogsManager.h"
#include "Managers/GameManager.h"
#include "Match/Match.h"
#include "Match/ScoreboardView.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "Net/ReportOrder.h"
#include "Net/SpectatorSection.h"
#include "Platform/PlatformClock.h"
#include "PositionChecks.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace
{
constexpr std::uint64_t kOwnID = 0x1111;
constexpr std::uint64_t kOtherPlayer = 0x2222;

// The server's number for the packet goes in messageNumber, as it stamps it.
Packet MakePacket(MessageType type, const char* text, std::uint64_t playerUUID,
                  std::uint32_t entityID, Vector2<float> position = Vector2<float>(),
                  std::uint32_t number = 0)
{
    Packet packet;
    packet.Init(9, type, text, entityID);
    packet.GetBody().playerUUID = playerUUID;
    packet.GetBody().position = position;
    packet.GetHeader().messageNumber = number;
    return packet;
}

Packet Hello(std::uint64_t player, std::uint32_t entityID, std::uint32_t number)
{
    return MakePacket(MessageType::Hello, "hello", player, entityID, Vector2<float>(), number);
}

Packet Report(std::uint64_t player, std::uint32_t entityID, std::uint32_t number, float x,
              float y = 50.0f)
{
    return MakePacket(MessageType::PlayerPosition, "Player position update", player, entityID,
                      Vector2<float>(x, y), number);
}

// The server's notice that a player left, as it sends it to the others.
Packet LeaveNotice(std::uint64_t player, std::uint32_t entityID, std::uint32_t number)
{
    return MakePacket(MessageType::Disconnect, "disconnect", player, entityID, Vector2<float>(),
                      number);
}

Packet Welcome(std::uint32_t entityID)
{
    return MakePacket(MessageType::Welcome, "welcome", 0, entityID);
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
        CapturedOutput logsOut;
        CapturedOutput logsErr(CapturedOutput::Stream::Error);
        logs = std::make_unique<LogsManager>("Thread_0.logs", "ThreadsLogs");
        logs->CreateDir();
        logsOut.End();
        logsErr.End();
        NetworkingComponentClient::clientID = kOwnID;
        // Avatars are drawn a little behind their reports: each frame here
        // lets them reach the last one.
        Platform::SetMillisecondClock([this] { return now.load(); });
        player = new GameObject();
        ASSERT_TRUE(player->Init(Vector2<float>(100.0f, 100.0f), 20.0f, sf::Color::Blue));
        manager->SetPlayer(player);
    }

    void TearDown() override
    {
        manager->Uninit();
        Platform::SetMillisecondClock(nullptr);
        Match::Get().Reset();
        NetworkingComponentClient::remotePlayers.clear();
        NetworkingComponentClient::localEntities.clear();
        NetworkingComponentClient::clientID = 0;
        ClientReportOrder().Restart();
    }

    // The console line of one handled packet and the log lines it appended.
    std::string Handle(const Packet& packet)
    {
        CapturedOutput outCapture;
        CapturedOutput errCapture(CapturedOutput::Stream::Error);
        HandleClientPacket(packet, logs.get());
        out = outCapture.End();
        err = errCapture.End();
        return out;
    }

    // One frame's update, where avatars join the game and moves land.
    void RunFrame()
    {
        now += kFrameStep;
        CaptureStdoutOf([this] { manager->Update(); });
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

    // The one avatar shown after a frame, or null when there is none.
    GameObject* OnlyAvatar()
    {
        RunFrame();
        const std::vector<GameObject*> avatars = Avatars();
        EXPECT_LE(avatars.size(), 1u);
        return avatars.size() == 1 ? avatars[0] : nullptr;
    }

    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
    GameManager* manager = GameManager::GetInstance();
    std::unique_ptr<LogsManager> logs;
    static constexpr std::uint32_t kFrameStep = 500;
    std::atomic<std::uint32_t> now{1000};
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

    // A copy of the same greeting, before and after the avatar joined.
    EXPECT_EQ(Handle(MakePacket(MessageType::Hello, "hello", kOtherPlayer, 77)),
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
    Handle(Report(kOtherPlayer, 5, 1, 340.0f, 260.0f));
    EXPECT_EQ(out, "NetworkingComponentServer(): Player position received.\n");
    RunFrame();
    std::vector<GameObject*> avatars = Avatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_TRUE(IsAvatarBody(avatars[0]));
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 340.0f);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).y, 260.0f);

    Handle(Report(kOtherPlayer, 5, 2, -15.5f, 42.25f));
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 340.0f) << "moves wait for the main thread";
    RunFrame();
    ASSERT_EQ(Avatars().size(), 1u);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, -15.5f);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).y, 42.25f);

    // Another entity id: the server welcomed the player anew and its greeting
    // was lost on the way. A player has one avatar, now under the new id.
    Handle(Report(kOtherPlayer, 6, 3, 1.0f, 2.0f));
    RunFrame();
    avatars = Avatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_FLOAT_EQ(avatars[0]->GetPosition(kCenter).x, 1.0f);
    ASSERT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).at(6), avatars[0]);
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
    for (std::uint8_t type : {4, 0, 200})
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

// Reports reach the client out of order and twice; each is judged by the
// server's number, for its own player, across the counter's wrap-around.
TEST_F(ClientPacketHandlerTest, OnlyAReportNewerThanTheLastAppliedMovesTheAvatar)
{
    struct Case
    {
        std::uint32_t applied;
        std::uint32_t next;
        bool moves;
    };
    const Case cases[] = {
        {41, 42, true},          {41, 41, false}, // a copy
        {41, 40, false},                          // overtaken on the way
        {41, 1, false},          {0xFFFFFFFEu, 0xFFFFFFFFu, true},
        {0xFFFFFFFFu, 0, true},                           // the counter wrapped
        {0xFFFFFFF0u, 5, true},  {3, 0xFFFFFFFFu, false}, // from before the wrap
        {0, 0x80000000u, false},                          // half the space away is not ahead
        {0, 0x7FFFFFFFu, true},
    };
    std::uint64_t player = 0x5000;
    for (const Case& c : cases)
    {
        ++player;
        SCOPED_TRACE(testing::Message() << c.applied << " then " << c.next);
        Handle(Report(player, 9, c.applied, 10.0f));
        Handle(Report(player, 9, c.next, 20.0f));
        EXPECT_EQ(out, c.moves ? "NetworkingComponentServer(): Player position received.\n" : "");
        RunFrame();
        GameObject* avatar = NetworkingComponentClient::remotePlayers.at(player).at(9);
        EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, c.moves ? 20.0f : 10.0f);
    }
    // Each player is judged on its own numbers: another player's lower
    // number is news.
    Handle(Report(0x6001, 9, 2, 30.0f));
    EXPECT_EQ(out, "NetworkingComponentServer(): Player position received.\n");
    EXPECT_EQ(Avatars().size(), sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ClientPacketHandlerTest, APlayerWhoLeftIsRemovedAndLatePacketsDoNotBringItBack)
{
    Handle(Hello(kOtherPlayer, 77, 10));
    Handle(Report(kOtherPlayer, 77, 12, 300.0f));
    ASSERT_NE(OnlyAvatar(), nullptr);

    EXPECT_EQ(Handle(LeaveNotice(kOtherPlayer, 77, 15)),
              "NetworkingComponentServer(): Player left.\n");
    EXPECT_EQ(err, "");
    EXPECT_NE(Log().find("NetworkingComponentServer(): Player left. \n"), std::string::npos);
    EXPECT_EQ(OnlyAvatar(), nullptr);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.count(kOtherPlayer), 0u);

    // Sent before the notice, arriving after it: a report, the greeting, the
    // notice itself again.
    const std::string logBefore = Log();
    EXPECT_EQ(Handle(Report(kOtherPlayer, 77, 14, 320.0f)), "");
    EXPECT_EQ(Handle(Hello(kOtherPlayer, 77, 10)), "");
    EXPECT_EQ(Handle(LeaveNotice(kOtherPlayer, 77, 15)), "");
    EXPECT_EQ(OnlyAvatar(), nullptr);
    EXPECT_EQ(Log(), logBefore);

    // Back after the notice: greeted again, then moving.
    EXPECT_EQ(Handle(Hello(kOtherPlayer, 77, 20)),
              "NetworkingComponentServer(): Another Client connected.\n");
    Handle(Report(kOtherPlayer, 77, 21, 330.0f));
    RunFrame();
    GameObject* back = OnlyAvatar();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->GetPosition(kCenter).x, 330.0f);
    // A notice overtaken by the return changes nothing.
    EXPECT_EQ(Handle(LeaveNotice(kOtherPlayer, 77, 19)), "");
    EXPECT_EQ(OnlyAvatar(), back);
}

// The avatar, a move for it and its removal all wait for the same update:
// removed before it was ever drawn, nothing left behind or used after free.
TEST_F(ClientPacketHandlerTest, APlayerWhoLeavesBeforeItsAvatarJoinedLeavesNothingBehind)
{
    Handle(Hello(kOtherPlayer, 77, 1));
    Handle(Report(kOtherPlayer, 77, 2, 300.0f));
    Handle(LeaveNotice(kOtherPlayer, 77, 3));
    Handle(Report(0x3333, 4, 4, 50.0f)); // someone else arrives meanwhile
    RunFrame();
    const std::vector<GameObject*> avatars = Avatars();
    ASSERT_EQ(avatars.size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(0x3333).at(4), avatars[0]);
    RunFrame();
    EXPECT_EQ(Avatars().size(), 1u);
}

TEST_F(ClientPacketHandlerTest, ANewEntityIdForAKnownPlayerReplacesItsAvatar)
{
    Handle(Hello(kOtherPlayer, 77, 1));
    Handle(Report(kOtherPlayer, 77, 2, 300.0f));
    ASSERT_NE(OnlyAvatar(), nullptr);

    // The server started again and welcomed the player anew.
    EXPECT_EQ(Handle(Hello(kOtherPlayer, 78, 1)),
              "NetworkingComponentServer(): Another Client connected.\n");
    EXPECT_EQ(Handle(Hello(kOtherPlayer, 78, 1)),
              "NetworkingComponentServer(): Another Client connected.\n"
              "NetworkingComponentServer(): The player is already connected.\n");
    GameObject* avatar = OnlyAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 100.0f) << "the new one, on the spawn point";
    ASSERT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.at(kOtherPlayer).at(78), avatar);

    Handle(Report(kOtherPlayer, 78, 3, 250.0f));
    EXPECT_EQ(OnlyAvatar(), avatar);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 250.0f);
}

TEST_F(ClientPacketHandlerTest, AWelcomeWithANewEntityReplacesTheOwnOneAndStartsCountingAfresh)
{
    Handle(Welcome(31));
    Handle(Report(kOtherPlayer, 5, 500, 10.0f));
    ASSERT_NE(OnlyAvatar(), nullptr);

    // Welcomed anew by a server that started again, whose numbers start over.
    EXPECT_EQ(Handle(Welcome(32)), "NetworkingComponentServer(): Connected to the server.\n");
    EXPECT_EQ(NetworkingComponentClient::localEntities.size(), 1u);
    EXPECT_EQ(NetworkingComponentClient::localEntities.at(32), player);
    EXPECT_EQ(Handle(Report(kOtherPlayer, 5, 3, 20.0f)),
              "NetworkingComponentServer(): Player position received.\n");
    GameObject* avatar = OnlyAvatar();
    ASSERT_NE(avatar, nullptr);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 20.0f);

    // The same Welcome again answers a repeated greeting of the same session.
    Handle(Welcome(32));
    EXPECT_EQ(Handle(Report(kOtherPlayer, 5, 2, 30.0f)), "");
    EXPECT_EQ(OnlyAvatar(), avatar);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 20.0f);

    // Greeting after the server fell silent: a server started again may hand
    // out the same entity id, and its numbers start over all the same.
    ExpectNewSession();
    Handle(Welcome(32));
    EXPECT_EQ(NetworkingComponentClient::localEntities.at(32), player);
    EXPECT_EQ(Handle(Report(kOtherPlayer, 5, 1, 40.0f)),
              "NetworkingComponentServer(): Player position received.\n");
    EXPECT_EQ(OnlyAvatar(), avatar);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 40.0f);
}

TEST_F(ClientPacketHandlerTest, ReportsHeardBeforeTheFirstWelcomeKeepTheirOrder)
{
    // The server relays to a client as soon as it heard its greeting, which
    // may be before the Welcome gets through.
    Handle(Report(kOtherPlayer, 5, 40, 50.0f));
    GameObject* avatar = OnlyAvatar();
    ASSERT_NE(avatar, nullptr);

    Handle(Welcome(31));
    EXPECT_EQ(Handle(Report(kOtherPlayer, 5, 39, 40.0f)), "") << "overtaken on the way";
    EXPECT_EQ(OnlyAvatar(), avatar);
    EXPECT_FLOAT_EQ(avatar->GetPosition(kCenter).x, 50.0f);
}

// However many players come and go, what is remembered of those who left
// stays bounded, and a player who came back is not forgotten with them.
TEST(ReportOrderTest, RemembersABoundedNumberOfLeavers)
{
    ReportOrder order;
    ASSERT_TRUE(order.TakeLeaving(1, 10));
    ASSERT_TRUE(order.Take(1, 11)); // back again
    ASSERT_TRUE(order.TakeLeaving(2, 10));
    for (std::uint64_t player = 100; player < 100 + 3 * ReportOrder::kRememberedLeavers; ++player)
    {
        ASSERT_TRUE(order.TakeLeaving(player, 1));
    }
    EXPECT_LE(order.KnownPlayers(), ReportOrder::kRememberedLeavers + 1);
    EXPECT_FALSE(order.IsNews(1, 11)) << "a present player keeps its last number";
    EXPECT_FALSE(order.HasLeft(2)) << "the earliest leaver is forgotten";
    EXPECT_TRUE(order.IsNews(2, 1));
    EXPECT_TRUE(order.HasLeft(100 + 3 * ReportOrder::kRememberedLeavers - 1));
}
} // namespace

// A spectator's keep-alive brings a Welcome every second: the console says
// it is in once, and again only when a new session lets it in.
TEST_F(ClientPacketHandlerTest, ASpectatorSaysItIsConnectedOncePerSession)
{
    auto spectatorWelcome = [](std::uint32_t entityID)
    {
        Packet welcome = Welcome(entityID);
        EXPECT_TRUE(SpectatorSection{}.WriteTo(welcome));
        return welcome;
    };
    const std::string connected = "NetworkingComponentServer(): Connected to the server.\n";
    EXPECT_EQ(Handle(spectatorWelcome(41)), connected);
    EXPECT_EQ(Handle(spectatorWelcome(41)), "");
    EXPECT_EQ(Handle(spectatorWelcome(41)), "");
    EXPECT_EQ(Handle(spectatorWelcome(42)), connected);
    // A player's repeated Welcome is said every time, as it always was.
    EXPECT_EQ(Handle(Welcome(42)), connected);
    EXPECT_EQ(Handle(Welcome(42)), connected);
}

// A spectator's greeting lists it as watching and draws nothing; its leave
// takes it off the board. The scoreboard shows it after the players.
TEST_F(ClientPacketHandlerTest, ASpectatorIsListedAsWatchingAndHasNoAvatar)
{
    constexpr std::uint64_t kSpectator = 0x3333;
    Handle(Hello(kOtherPlayer, 77, 10));
    Packet greeting = MakePacket(MessageType::Hello, "Mira", kSpectator, 88, Vector2<float>(), 11);
    SpectatorSection section;
    section.hasCamera = true;
    section.camera = Vector2<float>(300.0f, 40.0f);
    ASSERT_TRUE(section.WriteTo(greeting));
    EXPECT_EQ(Handle(greeting), "NetworkingComponentServer(): Another Client connected.\n"
                                "NetworkingComponentServer(): A spectator is watching.\n");
    RunFrame();
    ASSERT_EQ(Avatars().size(), 1u) << "the player's avatar only";
    EXPECT_EQ(NetworkingComponentClient::remotePlayers.count(kSpectator), 0u);
    EXPECT_EQ(Match::Get().PresentCount(), 1u) << "a spectator is no player";
    const std::string board = ScoreboardView::Describe(Match::Get().Board());
    EXPECT_NE(board.find(": 0 hits, hit 0, ping ?] [Mira (watching)]"), std::string::npos) << board;

    Handle(LeaveNotice(kSpectator, 88, 12));
    RunFrame();
    EXPECT_EQ(ScoreboardView::Describe(Match::Get().Board()).find("Mira"), std::string::npos);
    EXPECT_EQ(Avatars().size(), 1u);
}
