// The Server on an address other than loopback's first, and the names its
// clients greet with: the address option read, two servers sharing a port on
// two addresses, and a newcomer told the names of those already there.
#include "ProgramPaths.h"
#include "Relay/ServerSettings.h"
#include "RunningServer.h"
#include "ServerOptions.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// In milliseconds: the upper bound given to the explicit waits below for a console line or a
// packet.
constexpr int kTimeout = 20000;

// One command line without the program name, and what parsing it must give. The message is
// compared in every case, the address only when the outcome is Run, so error cases leave it empty.
struct BindCase
{
    std::vector<const char*> arguments;
    ServerOptions::Outcome outcome;
    std::string bound;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BindCase; without it a failing case would be shown as raw bytes.
void PrintTo(const BindCase& bindCase, std::ostream* stream)
{
    for (const char* argument : bindCase.arguments)
    {
        *stream << argument << ' ';
    }
}

class ServerBindOptionTest : public ::testing::TestWithParam<BindCase>
{
};

// The value goes in as an argument of its own and comes back quoted in the expected message:
// "1.2.3" gives "Server: bad value '1.2.3' for --bind (see --help)". An empty value is still a
// value, so it expects '' here and not the "needs a value" message.
BindCase BadBind(const char* value)
{
    return BindCase{{"--bind", value},
                    ServerOptions::Outcome::Error,
                    "",
                    "Server: bad value '" + std::string(value) + "' for --bind (see --help)"};
}

} // namespace

TEST_P(ServerBindOptionTest, ReadsTheAddress)
{
    const BindCase& bindCase = GetParam();
    std::vector<const char*> arguments = {"Server"};
    arguments.insert(arguments.end(), bindCase.arguments.begin(), bindCase.arguments.end());
    ServerSettings settings;
    std::string message;
    // Unlike main's argv, this list has no null pointer at its end, so the count alone bounds it.
    EXPECT_EQ(ServerOptions::Parse(static_cast<int>(arguments.size()), arguments.data(), settings,
                                   message),
              bindCase.outcome);
    EXPECT_EQ(message, bindCase.message);
    if (bindCase.outcome == ServerOptions::Outcome::Run)
    {
        EXPECT_EQ(settings.bindAddress, bindCase.bound);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBindOptionTest,
    ::testing::Values(
        BindCase{{}, ServerOptions::Outcome::Run, "127.0.0.1", ""},
        BindCase{{"--bind", "0.0.0.0"}, ServerOptions::Outcome::Run, "0.0.0.0", ""},
        BindCase{{"--bind=10.1.2.3", "--port", "9"}, ServerOptions::Outcome::Run, "10.1.2.3", ""},
        BindCase{{"--bind"},
                 ServerOptions::Outcome::Error,
                 "",
                 "Server: option --bind needs a value (see --help)"},
        BadBind(""), BadBind("localhost"), BadBind("1.2.3"), BadBind("1.2.3.256"),
        BadBind("127.0.0.01"), BadBind("::1"), BadBind("127.0.0.1:15000")));

// Each server takes only its own address: a second one binds the same port
// on another address, and each welcomes what is sent to its address alone.
TEST(ServerBindTest, TwoServersShareAPortOnTwoAddresses)
{
    const std::string port = std::to_string(RunningServer::FreePort());
    // Declared before the processes: locals are destroyed in reverse order, so both processes go
    // before the folder they write in.
    TempDirectory folder;
    TestProcess second;
    TestProcess first;
    // A data folder and console files of its own keep this server's output apart from the other's,
    // which the counts at the end rely on.
    ASSERT_TRUE(second.Start(ProgramPaths::Server(), {"--bind", "127.0.0.2", "--port", port},
                             {{"XDG_DATA_HOME", folder.Path() + "/second"}},
                             folder.Path() + "/second.out", folder.Path() + "/second.err"));
    ASSERT_TRUE(WaitUntilFileContains(folder.Path() + "/second.out", kWaitingLine, kTimeout))
        << ReadWholeFile(folder.Path() + "/second.err");
    // No --bind here: this one takes the default address, 127.0.0.1.
    ASSERT_TRUE(first.Start(ProgramPaths::Server(), {"--port", port},
                            {{"XDG_DATA_HOME", folder.Path() + "/first"}},
                            folder.Path() + "/first.out", folder.Path() + "/first.err"));
    ASSERT_TRUE(WaitUntilFileContains(folder.Path() + "/first.out", kWaitingLine, kTimeout))
        << ReadWholeFile(folder.Path() + "/first.err");

    const auto portNumber = static_cast<std::uint16_t>(std::stoi(port));
    UdpTestSocket toSecond;
    UdpTestSocket toFirst;
    Packet welcome;
    ASSERT_TRUE(toSecond.SendPacket(MakeSentPacket(11, MessageType::Hello, "hello", 1),
                                    LoopbackAddress(portNumber, "127.0.0.2")));
    ASSERT_TRUE(ReceiveMatching(toSecond, welcome, IsWelcome, kTimeout));
    ASSERT_TRUE(toFirst.SendPacket(MakeSentPacket(12, MessageType::Hello, "hello", 1),
                                   LoopbackAddress(portNumber, "127.0.0.1")));
    ASSERT_TRUE(ReceiveMatching(toFirst, welcome, IsWelcome, kTimeout));

    // Stopped first: a stopped server has written every line it holds.
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
    // One line in each file shows who took which greeting: a server that received both would count
    // two and the other none.
    EXPECT_EQ(CountOf(ReadWholeFile(folder.Path() + "/second.out"), kConnectedLine), 1);
    EXPECT_EQ(CountOf(ReadWholeFile(folder.Path() + "/first.out"), kConnectedLine), 1);
}

// The roster hands a newcomer each player's greeting as it was said, name
// included, as the relay of a live greeting does.
TEST(ServerNamesTest, ANewcomerLearnsTheNamesOfThoseAlreadyThere)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    UdpTestSocket ana;
    // Sent by hand because the text matters here: "Ana" is what the newcomer must be told.
    ASSERT_TRUE(ana.SendPacket(MakeSentPacket(21, MessageType::Hello, "Ana", 1), server.Address()));
    Packet packet;
    ASSERT_TRUE(ReceiveMatching(ana, packet, IsWelcome, kTimeout));
    const std::uint32_t anaEntity = packet.GetBody().entityID;
    ASSERT_TRUE(server.Report(ana, 21, 2, anaEntity, 5.0f));

    UdpTestSocket newcomer;
    const std::uint32_t newcomerEntity = server.Greet(newcomer, 22);
    ASSERT_NE(newcomerEntity, 0u);
    ASSERT_TRUE(server.Report(newcomer, 22, 2, newcomerEntity, 7.0f));
    // Matching on both type and player passes over other traffic, such as relayed reports. The
    // packet that held Ana's welcome is reused, so her entity was copied out before.
    ASSERT_TRUE(ReceiveMatching(
        newcomer, packet,
        [](const Packet& received)
        {
            return received.GetHeader().messageType == MessageType::Hello &&
                   received.GetBody().playerUUID == 21;
        },
        kTimeout));
    EXPECT_EQ(packet.GetBody().MessageText(), "Ana");
    EXPECT_EQ(packet.GetBody().entityID, anaEntity);
    EXPECT_EQ(server.Stop(), "");
}
