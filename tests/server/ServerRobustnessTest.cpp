// The real Server under a bounded storm of malformed, truncated, corrupted and
// unexpected datagrams: it must keep serving, leak no descriptor and stay
// clean under the sanitizers.
#include "Net/Packet.h"
#include "ProgramPaths.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kAnswerTimeout = 20000;
constexpr int kDatagrams = 2000;

// One datagram of the storm. Ids come from a small set so that the client
// table, and with it the relays each Hello causes, stays small.
std::vector<unsigned char> MakeDatagram(std::mt19937& random)
{
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> length(0, 1400);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::uint64_t> id(1, 8);
    const std::uint8_t types[] = {0, 1, 2, 3, 4, 5, 6, 255};
    std::uniform_int_distribution<int> type(0, 7);

    const int kind = pick(random);
    if (kind == 0)
    {
        std::vector<unsigned char> noise(static_cast<std::size_t>(length(random)));
        for (unsigned char& value : noise)
        {
            value = static_cast<unsigned char>(byte(random));
        }
        return noise;
    }
    const Packet packet =
        MakeSentPacket(id(random), static_cast<MessageType>(types[type(random)]), "storm",
                       static_cast<std::uint32_t>(byte(random)),
                       static_cast<std::uint32_t>(byte(random)), id(random), 1.0f, 2.0f);
    std::vector<unsigned char> datagram(packet.Bytes(), packet.Bytes() + Packet::kWireSize);
    if (kind == 1)
    {
        datagram[static_cast<std::size_t>(length(random)) % datagram.size()] ^= 0x5A;
    }
    else if (kind == 2)
    {
        datagram.resize(static_cast<std::size_t>(length(random)) % Packet::kWireSize);
    }
    return datagram; // kind 3: a valid packet of any type, id and sender
}
} // namespace

TEST(ServerRobustnessTest, KeepsServingAfterAStormOfBadDatagrams)
{
    TempDirectory folder;
    TestProcess server;
    const std::string out = folder.Path() + "/server.out";
    const std::string err = folder.Path() + "/server.err";
    ASSERT_TRUE(
        server.Start(ProgramPaths::Server(), {}, {{"XDG_DATA_HOME", folder.Path()}}, out, err));
    ASSERT_TRUE(
        WaitUntilFileContains(out, "NetworkingComponent(): Waiting a message...", kAnswerTimeout));
    const int descriptorsBefore = CountOpenDescriptors(server.Pid());

    std::mt19937 random(20261215);
    const Platform::SocketAddress target = LoopbackAddress(15000);
    {
        UdpTestSocket storm;
        for (int index = 0; index < kDatagrams; ++index)
        {
            const std::vector<unsigned char> datagram = MakeDatagram(random);
            storm.SendBytes(datagram.data(), static_cast<int>(datagram.size()), target);
            if (index % 10 == 0)
            {
                // A breath now and then, so that much of the storm is handled
                // rather than dropped by a full queue; answers are let go.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                storm.Receive(1);
            }
        }
    }

    // Most of the storm overflows the server's receive queue, and so may a
    // greeting sent right after it: the newcomer greets until it is heard.
    // A repeated greeting from the same address is answered with the same
    // Welcome again.
    EXPECT_TRUE(server.IsRunning());
    UdpTestSocket newcomer;
    Packet relayed;
    Packet welcome;
    bool heard = false;
    for (int attempt = 0; attempt < 40 && !heard; ++attempt)
    {
        ASSERT_TRUE(
            newcomer.SendPacket(MakeSentPacket(0xFEED, MessageType::Hello, "hello", 1), target));
        heard = newcomer.ReceivePacket(relayed, 500);
    }
    ASSERT_TRUE(heard);
    ASSERT_TRUE(newcomer.ReceivePacket(welcome, kAnswerTimeout));
    EXPECT_EQ(relayed.GetHeader().messageType, MessageType::Hello);
    EXPECT_EQ(relayed.GetBody().playerUUID, 0xFEEDu);
    EXPECT_EQ(welcome.GetHeader().messageType, MessageType::Welcome);
    EXPECT_EQ(welcome.GetBody().entityID, relayed.GetBody().entityID);
    EXPECT_TRUE(HasValidChecksum(welcome));

    EXPECT_TRUE(server.IsRunning());
    WaitUntil([&] { return CountOpenDescriptors(server.Pid()) <= descriptorsBefore + 1; },
              kAnswerTimeout);
    // One more than before the first datagram: the log file, kept open from
    // then on.
    EXPECT_EQ(CountOpenDescriptors(server.Pid()), descriptorsBefore + 1);
    EXPECT_EQ(server.Stop(kAnswerTimeout), 0);

    // How much of the storm a full queue dropped depends on the machine; what
    // does not is that every datagram the server took in, the newcomer's
    // greeting among them, was either dumped or reported as corrupted, in its
    // console as in its log.
    const std::string console = ReadWholeFile(out);
    const std::string errors = ReadWholeFile(err);
    const std::string log =
        ReadWholeFile(folder.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs");
    const int handled = CountOf(console, "bytes received.");
    RecordProperty("datagrams_handled", handled);
    EXPECT_GE(handled, 1);
    EXPECT_LE(handled, kDatagrams + 40);
    EXPECT_EQ(CountOf(log, "bytes received. \n"), handled);
    EXPECT_EQ(CountOf(log, "[RECEIVE]") + CountOf(log, "[CORRUPTED]"), handled);
    EXPECT_EQ(CountOf(errors, "[CORRUPTED]"), CountOf(log, "[CORRUPTED]"));
    EXPECT_NE(log.find(Dump(MakeSentPacket(0xFEED, MessageType::Hello, "hello", 1))),
              std::string::npos)
        << "the newcomer's greeting is in the log";
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors.substr(0, 2000);
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors.substr(0, 2000);
    EXPECT_NE(errors.find("[CORRUPTED]"), std::string::npos) << "the storm held corrupted packets";
}
