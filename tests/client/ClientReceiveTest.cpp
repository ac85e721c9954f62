// The client component with the client program's settings: the id policy and
// the receive thread's checks, against a test socket standing in for the server.
#include "ArenaClientSettings.h"
#include "CapturedOutput.h"
#include "Net/NetworkingComponentClient.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Upper bound for every wait in these tests; a wait that is satisfied earlier goes on at once, so
// a passing run does not spend it.
constexpr int kReceiveTimeout = 5000;
const std::string kLogReceivedLine =
    "NetworkingComponent(): Message of size 1056 bytes received. \n";
const std::string kReceivedLine =
    "NetworkingComponentServer(): Message of size 1056 bytes received.\n";
// This notice and the two below are kept without a line ending, because the log closes them with a
// space and a newline while the console closes them with a newline alone.
const std::string kCorrupted =
    "NetworkingComponentServer(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kNotForThisClient =
    "NetworkingComponentServer(): The packet received is not for this client.";
const std::string kNotFromServer =
    "NetworkingComponentServer(): [REJECTED] The packet received does not come from the server.";

// Members are built before SetUp runs, so saved holds the settings from before the test and
// TearDown can put them back, even when a test has set its own in between.
class ClientBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramSettings::Set(ArenaClientSettings());
        // The id is static and keeps its first non-zero value, so one left by an earlier test
        // would make every later Init here lose to it.
        NetworkingComponentClient::clientID.store(0);
    }
    void TearDown() override { ProgramSettings::Set(saved); }

    std::string LogPath(int thread) const
    {
        return folder.Path() + "/VornWorks/Zentrofa/Client/ThreadsLogs/Thread_" +
               std::to_string(thread) + ".logs";
    }

    const ProgramSettings saved = ProgramSettings::Get();
    TempDirectory folder;
    // Built from folder.Path(), so it has to stay declared after folder; it is also destroyed
    // before it.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
};
} // namespace

TEST_F(ClientBuildTest, KeepsTheFirstNonZeroIdForTheProcess)
{
    EXPECT_FALSE(ArenaClientSettings().perComponentClientID);
    UdpTestSocket server;
    {
        // Init with 0 leaves the shared id unset, 5 then claims it, and 6 succeeds without
        // replacing it.
        NetworkingComponentClient reporter;
        ASSERT_TRUE(reporter.Init(0, NetworkProtocol::UDP));
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 0u);
        NetworkingComponentClient greeter;
        ASSERT_TRUE(greeter.Init(5, NetworkProtocol::UDP));
        NetworkingComponentClient other;
        ASSERT_TRUE(other.Init(6, NetworkProtocol::UDP));
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 5u);
    }
    // All three components are gone here, so the id belongs to the process and not to the
    // component that set it.
    EXPECT_EQ(NetworkingComponentClient::clientID.load(), 5u);

    // A position report's temporary component still stamps the process's id.
    NetworkingComponentClient reporter;
    ASSERT_TRUE(reporter.Init(0, NetworkProtocol::UDP));
    CapturedOutput reporterOut;
    ASSERT_TRUE(reporter.Setup("127.0.0.1", server.LocalPort()));
    Packet packet;
    packet.Init(0, MessageType::Hello, "hello", 0);
    ASSERT_TRUE(reporter.Send(packet));
    reporterOut.End();
    Packet received;
    ASSERT_TRUE(server.ReceivePacket(received, kReceiveTimeout));
    // Neither this component's Init nor the packet was given 5, so the value that arrives can only
    // come from the shared id.
    EXPECT_EQ(received.GetHeader().clientID, 5u);
}

namespace
{
// How many of the process's descriptors name this file.
int DescriptorsOpenOn(const std::string& path)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path)
        {
            ++count;
        }
    }
    return count;
}
} // namespace

// Quiet or not, the log is the same; the quiet console leaves out the lines
// that come with every datagram and every own report coming back.
class ClientReceiveLinesTest : public ClientBuildTest, public ::testing::WithParamInterface<bool>
{
};

// Sends five datagrams that each meet a different outcome, then compares the log, the console and
// the error stream with the exact text expected.
TEST_P(ClientReceiveLinesTest, ReceiveThreadChecksEveryDatagramThenStops)
{
    const bool quiet = GetParam();
    ProgramSettings settings = ArenaClientSettings();
    settings.quiet = quiet;
    ProgramSettings::Set(settings);
    UdpTestSocket server;  // where the client sends
    UdpTestSocket answers; // the server answers from other ports
    // Datagrams from answers are accepted although they come from another port than the one given
    // to Setup, while this socket differs by address and is rejected.
    UdpTestSocket stranger("127.0.0.2");
    ASSERT_TRUE(stranger.IsOpen());

    CapturedOutput sendOut;
    CapturedOutput err(CapturedOutput::Stream::Error);
    auto client = std::make_unique<NetworkingComponentClient>();
    ASSERT_TRUE(client->Init(0xC1, NetworkProtocol::UDP));
    ASSERT_TRUE(client->Setup("127.0.0.1", server.LocalPort()));
    Packet hello;
    hello.Init(0, MessageType::Hello, "hello", 0);
    ASSERT_TRUE(client->Send(hello));
    // Both sides are booleans: the line must be missing when quiet and present otherwise.
    EXPECT_EQ(sendOut.End().find(" sent.\n") == std::string::npos, quiet);
    CapturedOutput receiveOut;
    Platform::SocketAddress clientAddress{};
    Packet greeting;
    // The greeting is read for its sender: clientAddress is where every datagram below has to go.
    ASSERT_TRUE(server.ReceivePacket(greeting, kReceiveTimeout, &clientAddress));
    ASSERT_TRUE(client->StartReceiving());

    const Packet ownHello = MakeSentPacket(0xC1, MessageType::Hello, "hello", 1, 77, 0xC1);
    Packet changed = ownHello;
    // The byte changes after the packet was made with its checksum, so the two no longer agree.
    changed.Bytes()[3] = 0x7f;
    // Carries the same id and type as otherKind below, which is accepted; the sending socket is
    // what gets this one refused.
    const Packet fromStranger = MakeSentPacket(0xD2, static_cast<MessageType>(4), "x", 2, 1, 0xD2);
    const Packet ownMove = MakeSentPacket(0xC1, MessageType::PlayerPosition,
                                          "Player position update", 3, 77, 0xC1, 4.0f, 5.0f);
    const Packet otherKind = MakeSentPacket(0xD2, static_cast<MessageType>(4), "four", 4, 1, 0xD2);
    ASSERT_TRUE(answers.SendPacket(ownHello, clientAddress));
    ASSERT_TRUE(answers.SendPacket(changed, clientAddress));
    ASSERT_TRUE(stranger.SendPacket(fromStranger, clientAddress));
    ASSERT_TRUE(answers.SendPacket(ownMove, clientAddress));
    ASSERT_TRUE(answers.SendPacket(otherKind, clientAddress));

    // In sending order: the own hello is dumped and then noted as not for this client, the changed
    // packet is logged as received but not dumped, the stranger's leaves only its rejection, the
    // own move is treated like the hello, and the other client's packet is dumped with no notice.
    const std::string expectedLog =
        Banner(0) + kLogReceivedLine + Dump(ownHello) + kNotForThisClient + " \n" +
        kLogReceivedLine + kCorrupted + " \n" + kNotFromServer + " \n" + kLogReceivedLine +
        Dump(ownMove) + kNotForThisClient + " \n" + kLogReceivedLine + Dump(otherKind);
    // Written when nothing more waits to be read, the file kept open.
    const bool complete =
        WaitUntil([&] { return ReadWholeFile(LogPath(0)) == expectedLog; }, kReceiveTimeout);
    // Has to be sampled while the receive thread still runs, since the file is closed along with
    // it.
    const int logDescriptors = DescriptorsOpenOn(LogPath(0));
    client->StopReceiving();
    // Nothing more is read once stopped.
    ASSERT_TRUE(answers.SendPacket(ownHello, clientAddress));
    client.reset();
    const std::string out = receiveOut.End();
    const std::string errors = err.End();

    EXPECT_TRUE(complete);
    EXPECT_EQ(logDescriptors, 1);
    EXPECT_EQ(DescriptorsOpenOn(LogPath(0)), 0) << "closed with its thread";
    EXPECT_EQ(ReadWholeFile(LogPath(0)), expectedLog);
    // The loud console has four received lines for five datagrams, as the stranger's gets none.
    // The quiet one keeps the notice for the own hello but drops the one for the own position
    // report, so it appears once instead of twice.
    const std::string expectedOut =
        quiet ? "NetworkingComponent(): Waiting a message...\n" + kNotForThisClient + "\n" +
                    kNotFromServer + "\n"
              : "NetworkingComponent(): Waiting a message...\n" + kReceivedLine +
                    kNotForThisClient + "\n" + kReceivedLine + kNotFromServer + "\n" +
                    kReceivedLine + kNotForThisClient + "\n" + kReceivedLine;
    EXPECT_NE(out.find(expectedOut), std::string::npos) << out;
    // The search above accepts other text around the expected block, so this also rules out a
    // received line elsewhere in quiet mode.
    EXPECT_EQ(out.find(kReceivedLine) == std::string::npos, quiet) << out;
    // The corruption notice is the one line on the error stream, quiet or not.
    EXPECT_EQ(errors, kCorrupted + "\n");
}

INSTANTIATE_TEST_SUITE_P(Consoles, ClientReceiveLinesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Quiet" : "Default"; });

TEST_F(ClientBuildTest, DestroyingAReceivingComponentReleasesEverything)
{
    UdpTestSocket server;
    // Both baselines are taken after the server socket opens, so it does not count as a leak.
    const int references = Platform::SocketStartupReferences();
    const int descriptors = CountOpenDescriptors(getpid());
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    // The client leaves scope while still receiving, with no StopReceiving, so its destructor
    // alone has to end the thread and release the socket.
    for (int run = 0; run < 5; ++run)
    {
        NetworkingComponentClient client;
        ASSERT_TRUE(client.Init(9, NetworkProtocol::UDP));
        ASSERT_TRUE(client.Setup("127.0.0.1", server.LocalPort()));
        ASSERT_TRUE(client.StartReceiving());
    }
    out.End();
    err.End();
    EXPECT_EQ(Platform::SocketStartupReferences(), references);
    EXPECT_EQ(CountOpenDescriptors(getpid()), descriptors);
    // Every run's thread was removed again, so each reused number 0.
    EXPECT_EQ(CountOf(ReadWholeFile(LogPath(0)), "] started."), 5);
}

TEST_F(ClientBuildTest, ReceivingAsksForAQueueAsLargeAsTheSystemAllows)
{
    UdpTestSocket server;
    // The leading 0 makes empty text parse as 0 instead of throwing, and does not change a real
    // number because std::stol reads base 10. A limit of 0 leads to the skip below.
    const long systemLimit = std::stol("0" + ReadWholeFile("/proc/sys/net/core/rmem_max"));
    CapturedOutput out;
    NetworkingComponentClient client;
    ASSERT_TRUE(client.Init(9, NetworkProtocol::UDP));
    ASSERT_TRUE(client.Setup("127.0.0.1", server.LocalPort()));
    // Read before StartReceiving, because that call is what enlarges the queue.
    const int before = Platform::SocketReceiveBufferSize(client.GetSocket());
    ASSERT_TRUE(client.StartReceiving());
    const int after = Platform::SocketReceiveBufferSize(client.GetSocket());
    client.StopReceiving();
    out.End();

    ASSERT_GT(before, 0);
    const long asked = std::min<long>(NetworkingComponentClient::kReceiveQueueBytes, systemLimit);
    // If the limit were 200000 and a fresh socket already had 212992, asked would be at most
    // 200000 and the final check would pass without any growth, so the test skips.
    if (asked <= before)
    {
        GTEST_SKIP() << "the system allows no more than a fresh socket's " << before << " bytes";
    }
    // Linux reports twice what it grants, for its own bookkeeping.
    EXPECT_GE(after, asked);
}
