// Server.exe, the Windows build of the relay, run under wine with no display
// in the run's wine prefix, spoken to over UDP on 127.0.0.1:15000. What
// only the Windows side does shows here: Winsock, the C runtime's text mode,
// the known-folder lookup and the graphical entry point.
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Net/SessionToken.h"
#include "Record/RecordReader.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "WinePaths.h"
#include "WineSession.h"
#include "WineTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Wine sets up a fresh prefix on its first start, which takes a while on a
// busy machine; every wait is generous and asserts an outcome.
constexpr int kServerStartTimeout = 120000;
constexpr int kServerTimeout = 20000;
constexpr int kGreetingInterval = 500;
const std::string kPositionText = "Player position update";
const std::string kLogReceivedLine =
    "NetworkingComponent(): Message of size 1056 bytes received. \n";
const std::string kCorruptedSentence =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum.";
// Wine names the account, and so its folders, after the user: a name outside
// ASCII shows the known-folder lookup's conversion to UTF-8.
const std::string& kAccount = WineSession::Account();

// What the C runtime's text mode makes of a text: every line feed written
// as a carriage return and a line feed.
std::string WithWindowsLineEnds(const std::string& text)
{
    std::string converted;
    for (const char character : text)
    {
        if (character == '\n')
        {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}

std::string Bytes(const Packet& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.Bytes()), Packet::kWireSize);
}

class WineServerTest : public ::testing::Test
{
protected:
    // Headless: with no display wine opens no window, not even for the
    // console the program allocates.
    static void SetUpTestSuite()
    {
        const char* display = std::getenv("DISPLAY");
        savedDisplay = std::make_unique<std::string>(display != nullptr ? display : "");
        unsetenv("DISPLAY");
    }

    static void TearDownTestSuite()
    {
        if (!savedDisplay->empty())
        {
            setenv("DISPLAY", savedDisplay->c_str(), 1);
        }
    }

    void SetUp() override
    {
        // Missing tools fail the test: a run meant to try the Windows build
        // must not pass without having tried it.
        ASSERT_FALSE(WineSession::Wine().empty())
            << "wine is not installed (scripts/install-deps.sh)";
        ASSERT_FALSE(WineSession::Wineserver().empty()) << "wineserver is not installed";
        ASSERT_TRUE(std::filesystem::is_regular_file(WinePaths::Server()))
            << WinePaths::Server() << " is missing: cmake --build --preset windows";
    }

    bool StartServer(TestProcess& process, const std::string& name,
                     const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments{WinePaths::Server()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return process.Start(WineSession::Wine(), arguments, WineSession::Environment(),
                             OutPath(name), ErrPath(name));
    }

    std::string OutPath(const std::string& name) const
    {
        return WineSession::Folder() + "/" + name + ".out";
    }
    std::string ErrPath(const std::string& name) const
    {
        return WineSession::Folder() + "/" + name + ".err";
    }

    static std::string LogPath()
    {
        return WineSession::LocalAppData("VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs");
    }

    // Greets until answered: datagrams that arrive before the bind are lost,
    // and wine's start takes a while. Returns the first answer.
    static bool GreetUntilAnswered(UdpTestSocket& socket, const Packet& hello, Packet& answer)
    {
        return WaitUntil(
            [&]
            {
                return socket.SendPacket(hello, LoopbackAddress(15000)) &&
                       socket.ReceivePacket(answer, kGreetingInterval);
            },
            kServerStartTimeout);
    }

    static std::unique_ptr<std::string> savedDisplay;
};

std::unique_ptr<std::string> WineServerTest::savedDisplay;
} // namespace

TEST_F(WineServerTest, RelaysAndLogsWithWindowsLineEnds)
{
    // The prefix, and so the log, lasts the whole run: what this server
    // writes begins where the log ends now.
    const std::string logPath = LogPath();
    const std::size_t logStart = ReadWholeFile(logPath).size();
    const auto logged = [&]
    {
        const std::string log = ReadWholeFile(logPath);
        return log.substr(std::min(logStart, log.size()));
    };
    TestProcess server;
    ASSERT_TRUE(StartServer(server, "server"));
    const Platform::SocketAddress target = LoopbackAddress(15000);
    const std::uint64_t id = 0xA1;

    UdpTestSocket client;
    const Packet hello = MakeSentPacket(id, MessageType::Hello, "hello", 1);
    Packet relayed;
    Packet welcome;
    ASSERT_TRUE(GreetUntilAnswered(client, hello, relayed)) << ReadWholeFile(ErrPath("server"));
    ASSERT_TRUE(client.ReceivePacket(welcome, kServerTimeout));
    const std::uint32_t entity = welcome.GetBody().entityID;
    // The server's first two sends, byte for byte: its own counter, the
    // sender's id and the new entity in the relay, its id 0 in the welcome.
    EXPECT_EQ(Bytes(relayed),
              Bytes(MakeSentPacket(id, MessageType::Hello, "hello", 1, entity, id)));
    // After the welcome's text rides the client's session token, drawn at
    // random: the rest is compared byte for byte, the token read back.
    Packet expectedWelcome = MakeSentPacket(0, MessageType::Welcome, "welcome", 2, entity);
    std::size_t capacity = 0;
    unsigned char* expectedRecord = ReportExtension::Region(expectedWelcome, capacity);
    const unsigned char* record = ReportExtension::Region(welcome, capacity);
    ASSERT_NE(expectedRecord, nullptr);
    ASSERT_NE(record, nullptr);
    std::memcpy(expectedRecord, record, capacity);
    expectedWelcome.GetHeader().checksum = 0;
    expectedWelcome.GetHeader().checksum =
        ReferenceChecksum(expectedWelcome.Bytes(), Packet::kWireSize);
    EXPECT_EQ(Bytes(welcome), Bytes(expectedWelcome));
    SessionToken token;
    EXPECT_EQ(SessionToken::ReadFrom(welcome, token), RecordReader::Result::Read);
    EXPECT_NE(token.value, 0u);

    const Packet position = MakeSentPacket(id, MessageType::PlayerPosition, kPositionText.c_str(),
                                           2, entity, id, 12.5f, -3.25f);
    Packet corrupted = position;
    corrupted.Bytes()[Packet::kWireSize - 1] ^= 0x40;
    const Packet later = MakeSentPacket(id, MessageType::PlayerPosition, kPositionText.c_str(), 3,
                                        entity, id, 13.5f, -3.25f);
    ASSERT_TRUE(client.SendPacket(position, target));
    ASSERT_TRUE(client.SendPacket(corrupted, target));
    ASSERT_TRUE(client.SendPacket(later, target));
    Packet first;
    Packet second;
    ASSERT_TRUE(client.ReceivePacket(first, kServerTimeout));
    ASSERT_TRUE(client.ReceivePacket(second, kServerTimeout));
    // The corrupted one between them was dropped: the numbers follow on.
    EXPECT_EQ(Bytes(first),
              Bytes(MakeSentPacket(id, MessageType::PlayerPosition, kPositionText.c_str(), 3,
                                   entity, id, 12.5f, -3.25f)));
    EXPECT_EQ(Bytes(second),
              Bytes(MakeSentPacket(id, MessageType::PlayerPosition, kPositionText.c_str(), 4,
                                   entity, id, 13.5f, -3.25f)));

    // A datagram longer than the server's buffer is cut to it, as on POSIX,
    // not refused: the packet at its start is a newcomer's greeting.
    UdpTestSocket newcomer;
    const Packet longHello = MakeSentPacket(0xB2, MessageType::Hello, "hello", 1);
    std::vector<unsigned char> longDatagram(2000, 0x7e);
    std::copy(longHello.Bytes(), longHello.Bytes() + Packet::kWireSize, longDatagram.begin());
    ASSERT_TRUE(
        newcomer.SendBytes(longDatagram.data(), static_cast<int>(longDatagram.size()), target));
    Packet answer;
    bool welcomed = false;
    while (!welcomed && newcomer.ReceivePacket(answer, kServerTimeout))
    {
        welcomed = answer.GetHeader().messageType == MessageType::Welcome;
    }
    EXPECT_TRUE(welcomed) << ReadWholeFile(OutPath("server"));

    ASSERT_TRUE(WaitUntil([&]
                          { return CountOf(logged(), WithWindowsLineEnds(kLogReceivedLine)) >= 5; },
                          kServerTimeout))
        << logged();
    const std::string log = logged();
    EXPECT_EQ(log.rfind(WithWindowsLineEnds(Banner(0)), 0), 0u) << log;
    for (const std::string& piece :
         {kLogReceivedLine + Dump(hello) + "NetworkingComponentServer(): Client connected. \n",
          kLogReceivedLine + Dump(position), kLogReceivedLine + kCorruptedSentence + " \n",
          kLogReceivedLine + Dump(later)})
    {
        EXPECT_NE(log.find(WithWindowsLineEnds(piece)), std::string::npos) << piece << log;
    }
    EXPECT_EQ(BareLineFeeds(log), 0);

    // The console lines, with the Windows path of the log in UTF-8.
    const std::string out = ReadWholeFile(OutPath("server"));
    EXPECT_NE(out.find("NetworkingComponent(): Successfully bound on port: 15000\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("LogsManager(): Target file location is: C:\\users\\" + kAccount +
                 "\\AppData\\Local\\VornWorks\\Zentrofa\\Server\\ThreadsLogs\\Thread_0.logs\r\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(BareLineFeeds(out), 0);

    // A second server cannot bind the same port: it says why on the error
    // stream it was started with, and ends with a failure.
    TestProcess secondServer;
    ASSERT_TRUE(StartServer(secondServer, "second"));
    EXPECT_EQ(secondServer.WaitForExit(kServerStartTimeout), 1);
    EXPECT_EQ(ReadWholeFile(ErrPath("second")),
              "NetworkingComponent(): Binding error - Code: 10048\r\n");
    EXPECT_TRUE(server.IsRunning());
    EXPECT_NE(server.Stop(), -1);
}

TEST_F(WineServerTest, OptionsAreAnsweredOnTheStreamsItWasStartedWith)
{
    TestProcess help;
    ASSERT_TRUE(StartServer(help, "help", {"--help"}));
    EXPECT_EQ(help.WaitForExit(kServerStartTimeout), 0);
    const std::string usage = ReadWholeFile(OutPath("help"));
    EXPECT_EQ(usage.rfind("Usage: Server [options]\r\n", 0), 0u) << usage;
    EXPECT_EQ(BareLineFeeds(usage), 0);

    // Read from the wide command line: a word outside any ANSI code page
    // comes back whole in the complaint.
    TestProcess wrong;
    ASSERT_TRUE(StartServer(wrong, "wrong", {"--bind", "ŝerv☃"}));
    EXPECT_EQ(wrong.WaitForExit(kServerStartTimeout), 2);
    const std::string complaint = ReadWholeFile(ErrPath("wrong"));
    EXPECT_NE(complaint.find("ŝerv☃"), std::string::npos) << complaint;
    EXPECT_EQ(CountOf(complaint, "\r\n"), 1) << complaint;
    EXPECT_EQ(ReadWholeFile(OutPath("wrong")), "");
}
