// Leaving the real Server: by Disconnect, by a closed port, by silence; and
// coming back after a silence.
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::string kTimedOut = "NetworkingComponentServer(): Client timed out.";
const std::string kLeft = "NetworkingComponentServer(): Client left.";
const std::string kUnreachable = "NetworkingComponentServer(): Client unreachable.";

bool IsNoticeAbout(const Packet& packet, std::uint64_t id)
{
    return packet.GetHeader().messageType == MessageType::Disconnect &&
           packet.GetBody().playerUUID == id;
}

// A notice as every one must be: stamped like the Welcome, naming the
// leaver's player and entity.
void ExpectNotice(const Packet& notice, std::uint64_t id, std::uint32_t entityID)
{
    EXPECT_EQ(notice.GetHeader().messageType, MessageType::Disconnect);
    EXPECT_EQ(notice.GetHeader().clientID, 0u);
    EXPECT_EQ(notice.GetBody().playerUUID, id);
    EXPECT_EQ(notice.GetBody().entityID, entityID);
    EXPECT_EQ(notice.GetBody().MessageText(), "disconnect");
    EXPECT_TRUE(HasValidChecksum(notice));
}

class ServerLeavingTest : public ::testing::Test
{
protected:
    void Start(const std::vector<std::string>& arguments = {})
    {
        ASSERT_TRUE(server.Start(arguments));
    }
    void TearDown() override { EXPECT_EQ(server.Stop(), ""); }

    // A greeting and a first report from the greeting's socket; the entity.
    std::uint32_t Join(UdpTestSocket& socket, std::uint64_t id)
    {
        const std::uint32_t entity = server.Greet(socket, id);
        if (entity == 0 || !server.Report(socket, id, 2, entity, 0.0f))
        {
            return 0;
        }
        Packet packet;
        return ReceiveMatching(socket, packet,
                               [&](const Packet& candidate)
                               { return IsReportAt(candidate, id, 0.0f); })
                   ? entity
                   : 0;
    }

    // The active client reports every 100 ms until the line has been written
    // count times; its message numbers go on from number.
    bool KeepReportingUntil(UdpTestSocket& socket, std::uint64_t id, std::uint32_t entity,
                            std::uint32_t& number, const std::string& line, int count = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (CountOf(server.Out(), line + "\n") >= count)
            {
                return true;
            }
            server.Report(socket, id, number, entity, static_cast<float>(number));
            ++number;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    RunningServer server;
};
} // namespace

TEST_F(ServerLeavingTest, ADisconnectIsToldToEveryoneElse)
{
    Start();
    UdpTestSocket first;
    UdpTestSocket leaver;
    UdpTestSocket third;
    UdpTestSocket impostor("127.0.0.2");
    ASSERT_NE(Join(first, 1), 0u);
    const std::uint32_t entity = Join(leaver, 2);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(Join(third, 3), 0u);
    for (Packet packet; leaver.ReceivePacket(packet, 200);)
    {
    }

    // From another IP it is not the client's to send.
    ASSERT_TRUE(impostor.SendPacket(MakeSentPacket(2, MessageType::Disconnect, "bye", 1),
                                    server.Address()));
    ASSERT_TRUE(server.WaitForLine(kRejectedText));
    // Any socket of the client's IP may send it, as it may send reports.
    UdpTestSocket sameIP;
    ASSERT_TRUE(
        sameIP.SendPacket(MakeSentPacket(2, MessageType::Disconnect, "bye", 3), server.Address()));
    ASSERT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client disconnected."));
    for (UdpTestSocket* socket : {&first, &third})
    {
        Packet notice;
        ASSERT_TRUE(
            ReceiveMatching(*socket, notice,
                            [](const Packet& packet)
                            { return packet.GetHeader().messageType == MessageType::Disconnect; }));
        ExpectNotice(notice, 2, entity);
    }
    // The leaver hears nothing more, and only one notice went to each.
    ASSERT_TRUE(server.Report(first, 1, 3, 0, 5.0f));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(
        third, packet, [](const Packet& candidate) { return IsReportAt(candidate, 1, 5.0f); }));
    EXPECT_TRUE(leaver.Receive(200).empty());
}

TEST_F(ServerLeavingTest, SilenceHidesAClientThatStillHearsOthersAndComesBackWhenItMoves)
{
    Start({"--timeout", "0.5", "--forget-after", "60"});
    UdpTestSocket active;
    UdpTestSocket silent;
    UdpTestSocket unanswered;
    const std::uint32_t activeEntity = Join(active, 10);
    const std::uint32_t silentEntity = Join(silent, 20);
    ASSERT_NE(activeEntity, 0u);
    ASSERT_NE(silentEntity, 0u);
    // Greets and never answers its Welcome: removed, not kept, at the timeout.
    const std::uint32_t unansweredEntity = server.Greet(unanswered, 30);
    ASSERT_NE(unansweredEntity, 0u);

    std::uint32_t number = 3;
    ASSERT_TRUE(KeepReportingUntil(active, 10, activeEntity, number, kTimedOut, 2));
    EXPECT_EQ(CountOf(server.Log(), kTimedOut + " \n"), 2);
    Packet notice;
    ASSERT_TRUE(ReceiveMatching(active, notice,
                                [](const Packet& packet) { return IsNoticeAbout(packet, 20); }));
    ExpectNotice(notice, 20, silentEntity);
    ASSERT_TRUE(ReceiveMatching(active, notice,
                                [](const Packet& packet) { return IsNoticeAbout(packet, 30); }));
    ExpectNotice(notice, 30, unansweredEntity);

    // Out of view, yet relayed to: the next report of the active one reaches it.
    const float later = static_cast<float>(number);
    ASSERT_TRUE(server.Report(active, 10, number++, activeEntity, later));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(
        silent, packet, [&](const Packet& candidate) { return IsReportAt(candidate, 10, later); }));
    // The unanswered one is gone altogether.
    ASSERT_TRUE(unanswered.SendPacket(MakeSentPacket(30, MessageType::Disconnect, "bye", 2),
                                      server.Address()));
    ASSERT_TRUE(server.WaitForLine("NetworkingComponentServer(): Client is not connected."));

    // It moves: the others take up its greeting again, then its report.
    ASSERT_TRUE(server.Report(silent, 20, 3, silentEntity, 42.0f));
    const std::vector<Packet> seen = ReceiveThrough(active, [](const Packet& candidate)
                                                    { return IsReportAt(candidate, 20, 42.0f); });
    ASSERT_GE(seen.size(), 2u);
    const Packet& greeting = seen[seen.size() - 2];
    EXPECT_EQ(greeting.GetHeader().messageType, MessageType::Hello);
    EXPECT_EQ(greeting.GetHeader().clientID, 20u);
    EXPECT_EQ(greeting.GetBody().playerUUID, 20u);
    EXPECT_EQ(greeting.GetBody().entityID, silentEntity);
    EXPECT_EQ(greeting.GetBody().MessageText(), "hello");
    EXPECT_TRUE(HasValidChecksum(greeting));
    EXPECT_EQ(seen.back().GetBody().entityID, silentEntity);
    EXPECT_EQ(CountOf(server.Out(), kTimedOut + "\n"), 2);
}

TEST_F(ServerLeavingTest, AClientOutOfViewIsForgottenAfterLongerSilence)
{
    Start({"--timeout", "0.3", "--forget-after", "0.8"});
    UdpTestSocket active;
    UdpTestSocket silent;
    const std::uint32_t activeEntity = Join(active, 10);
    const std::uint32_t silentEntity = Join(silent, 20);
    ASSERT_NE(activeEntity, 0u);
    ASSERT_NE(silentEntity, 0u);

    std::uint32_t number = 3;
    ASSERT_TRUE(KeepReportingUntil(active, 10, activeEntity, number, kLeft));
    const std::string out = server.Out();
    ASSERT_LT(out.find(kTimedOut), out.find(kLeft));
    EXPECT_EQ(CountOf(server.Log(), kLeft + " \n"), 1);
    EXPECT_EQ(CountOf(out, kTimedOut + "\n"), 1);

    // Forgotten: its report is no longer its own to send, and the others
    // were told once.
    ASSERT_TRUE(server.Report(silent, 20, 3, silentEntity, 1.0f));
    ASSERT_TRUE(server.WaitForLine(kRejectedText));
    int notices = 0;
    for (Packet packet; active.ReceivePacket(packet, 300);)
    {
        notices += IsNoticeAbout(packet, 20) ? 1 : 0;
    }
    EXPECT_EQ(notices, 1);
}

TEST_F(ServerLeavingTest, AClosedPortIsNoticedAndToldToOthers)
{
    Start();
    UdpTestSocket stays;
    const std::uint32_t staysEntity = Join(stays, 1);
    ASSERT_NE(staysEntity, 0u);
    std::uint32_t goneEntity = 0;
    {
        UdpTestSocket gone;
        goneEntity = Join(gone, 2);
        ASSERT_NE(goneEntity, 0u);
    }
    // The relay of this report finds the closed port.
    ASSERT_TRUE(server.Report(stays, 1, 3, staysEntity, 7.0f));
    ASSERT_TRUE(server.WaitForLine(kUnreachable));
    EXPECT_EQ(CountOf(server.Log(), kUnreachable + " \n"), 1);
    Packet notice;
    ASSERT_TRUE(ReceiveMatching(stays, notice,
                                [](const Packet& packet) { return IsNoticeAbout(packet, 2); }));
    ExpectNotice(notice, 2, goneEntity);

    // Nothing more goes there: each later report is sent once, to the one
    // who stays. Every send takes the server's next number (the console's
    // lines would lag behind what was received), so two reports in a row
    // arrive numbered one apart.
    Packet packet;
    ASSERT_TRUE(server.Report(stays, 1, 4, staysEntity, 8.0f));
    ASSERT_TRUE(ReceiveMatching(
        stays, packet, [](const Packet& candidate) { return IsReportAt(candidate, 1, 8.0f); }));
    const std::uint32_t firstNumber = packet.GetHeader().messageNumber;
    ASSERT_TRUE(server.Report(stays, 1, 5, staysEntity, 9.0f));
    ASSERT_TRUE(ReceiveMatching(
        stays, packet, [](const Packet& candidate) { return IsReportAt(candidate, 1, 9.0f); }));
    EXPECT_EQ(packet.GetHeader().messageNumber, firstNumber + 1);
    EXPECT_EQ(CountOf(server.Out(), kUnreachable + "\n"), 1);
}
