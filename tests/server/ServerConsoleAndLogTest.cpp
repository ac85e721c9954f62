// What the real Server writes when peers send hostile text or it runs for
// long: received text escaped in its log, a quiet console, bounded log files.
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string kConnectedText = "NetworkingComponentServer(): Client connected.";
const std::string kDefaultCase = "NetworkingComponent(): Default case triggered.";

// What the console shows once the server is up.
std::string AfterStartUp(const std::string& console)
{
    const std::size_t up = console.find(kWaitingLine);
    return up == std::string::npos ? console : console.substr(up + kWaitingLine.size());
}

bool WaitForLogLine(const RunningServer& server, const std::string& line)
{
    return WaitUntil([&] { return server.Log().find(line + " \n") != std::string::npos; },
                     RunningServer::kTimeout);
}
} // namespace

// The attack of the report: a greeting whose text ends its line and forges an
// event, then clears the screen of whoever reads the log.
TEST(ServerReceivedTextTest, AForgedLineAndTerminalBytesComeOutEscaped)
{
    RunningServer server;
    ASSERT_TRUE(server.Start());
    UdpTestSocket client;
    const std::string text = "hi\nNetworkingComponentServer(): Client connected. \n"
                             "\x1b[2J\xc2\x9b"
                             "31m\\ \xc3\xa9t\xc3\xa9";
    ASSERT_TRUE(client.SendPacket(MakeSentPacket(5, MessageType::Hello, text.c_str(), 1),
                                  server.Address()));
    Packet welcome;
    ASSERT_TRUE(ReceiveMatching(client, welcome, IsWelcome));
    ASSERT_TRUE(WaitForLogLine(server, kConnectedText));

    const std::string log = server.Log();
    EXPECT_NE(log.find("\nMessage: hi\\x0aNetworkingComponentServer(): Client connected. \\x0a"
                       "\\x1b[2J\\xc2\\x9b31m\\\\ \xc3\xa9t\xc3\xa9\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(CountOf(log, kConnectedText + " \n"), 1) << "only the true event";
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find("\xc2\x9b"), std::string::npos);

    ASSERT_TRUE(server.WaitForLine(kConnectedText));
    const std::string console = server.Out() + server.Err();
    EXPECT_EQ(CountOf(server.Out(), kConnectedText + "\n"), 1);
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
    EXPECT_EQ(console.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(server.Stop(), "");
}

// Every kind of event a session without waiting for silences can bring, in
// order: the console shows those lines and nothing per datagram, while the
// log has every size line, every dump and every event.
TEST(ServerQuietTest, TheConsoleKeepsTheEventLinesAndTheLogEverything)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--quiet", "--max-clients", "3", "--ip-share", "3"}));
    UdpTestSocket first;
    UdpTestSocket second;
    auto third = std::make_unique<UdpTestSocket>();
    UdpTestSocket turnedAway;
    UdpTestSocket elsewhere("127.0.0.2");
    // Each greeting and each packet sent is one datagram.
    int datagrams = 0;
    const auto greet = [&](UdpTestSocket& socket, std::uint64_t id, std::uint32_t number = 1)
    {
        ++datagrams;
        return server.Greet(socket, id, number);
    };
    const auto sendFrom = [&](UdpTestSocket& socket, const Packet& packet)
    {
        ++datagrams;
        return socket.SendPacket(packet, server.Address());
    };

    const std::vector<std::string> events = {
        kConnectedText,
        kConnectedText,
        "NetworkingComponentServer(): Client already connected.",
        kConnectedText,
        "NetworkingComponentServer(): Client table is full.",
        "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it "
        "names.",
        "NetworkingComponentServer(): Client is not connected.",
        "NetworkingComponentServer(): Client disconnected.",
        "NetworkingComponentServer(): Client unreachable.",
    };

    const std::uint32_t entity = greet(first, 1);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(greet(second, 2), 0u);
    ASSERT_EQ(greet(first, 1, 2), entity);
    ASSERT_NE(greet(*third, 3), 0u);
    ASSERT_TRUE(sendFrom(turnedAway, MakeSentPacket(4, MessageType::Hello, "hello", 1)));
    ASSERT_TRUE(server.WaitForLine(events[4]));
    ASSERT_TRUE(sendFrom(
        elsewhere, MakeSentPacket(1, MessageType::PlayerPosition, "moved", 3, entity, 1, 1.0f)));
    ASSERT_TRUE(server.WaitForLine(events[5]));

    Packet corrupted = MakeSentPacket(1, MessageType::Hello, "hello", 4);
    corrupted.Bytes()[Packet::kWireSize - 1] ^= 0x01;
    ASSERT_TRUE(sendFrom(first, corrupted));
    ASSERT_TRUE(sendFrom(first, MakeSentPacket(1, static_cast<MessageType>(4), "odd", 5)));
    ASSERT_TRUE(WaitUntil([&] { return server.Err().find(kDefaultCase) != std::string::npos; },
                          RunningServer::kTimeout));
    ASSERT_TRUE(sendFrom(first, MakeSentPacket(9, MessageType::Disconnect, "bye", 1)));
    ASSERT_TRUE(server.WaitForLine(events[6]));
    ASSERT_TRUE(sendFrom(second, MakeSentPacket(2, MessageType::Disconnect, "bye", 2)));
    ASSERT_TRUE(server.WaitForLine(events[7]));

    // The third player's port closes: the next relay to it finds out.
    third.reset();
    ASSERT_TRUE(sendFrom(first, MakeSentPacket(1, MessageType::PlayerPosition,
                                               "Player position update", 6, entity, 1, 2.0f)));
    ASSERT_TRUE(server.WaitForLine(events[8]));
    ASSERT_TRUE(WaitForLogLine(server, events[8]));

    std::string expectedConsole;
    for (const std::string& event : events)
    {
        expectedConsole += event + "\n";
    }
    EXPECT_EQ(AfterStartUp(server.Out()), expectedConsole);
    EXPECT_EQ(server.Out().find("Message of size"), std::string::npos);

    const std::string log = server.Log();
    EXPECT_EQ(CountOf(log, "NetworkingComponent(): Message of size 1056 bytes received. \n"),
              datagrams);
    EXPECT_EQ(CountOf(log, "========= [RECEIVE] ========== \n"), datagrams - 1);
    EXPECT_EQ(CountOf(log, "[CORRUPTED]"), 1);
    for (const std::string& event : events)
    {
        EXPECT_NE(log.find(event + " \n"), std::string::npos) << event;
    }
    EXPECT_EQ(CountOf(log, kConnectedText + " \n"), 3);
    EXPECT_EQ(CountOf(server.Err(), "[CORRUPTED]"), 1);
    EXPECT_EQ(server.Stop(), "");
}

// A quiet server stamps a relayed report once for all its copies: each
// player gets the same bytes, and the numbers still grow report by report,
// which is what keeps each sender's order.
TEST(ServerQuietTest, EveryCopyOfAReportCarriesOneStamp)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--quiet"}));
    UdpTestSocket players[3];
    std::uint32_t entities[3] = {};
    for (int index = 0; index < 3; ++index)
    {
        entities[index] = server.Greet(players[index], static_cast<std::uint64_t>(index + 1));
        ASSERT_NE(entities[index], 0u);
    }
    constexpr int kReports = 4;
    for (int report = 1; report <= kReports; ++report)
    {
        ASSERT_TRUE(server.Report(players[report % 3], static_cast<std::uint64_t>(report % 3 + 1),
                                  static_cast<std::uint32_t>(report + 1), entities[report % 3],
                                  static_cast<float>(report)));
    }
    std::uint32_t previousNumber = 0;
    for (int report = 1; report <= kReports; ++report)
    {
        const std::uint64_t sender = static_cast<std::uint64_t>(report % 3 + 1);
        Packet copies[3];
        for (int index = 0; index < 3; ++index)
        {
            ASSERT_TRUE(
                ReceiveMatching(players[index], copies[index],
                                [&](const Packet& packet)
                                { return IsReportAt(packet, sender, static_cast<float>(report)); }))
                << "report " << report << " to player " << index + 1;
            EXPECT_TRUE(HasValidChecksum(copies[index]));
            EXPECT_EQ(copies[index].GetHeader().clientID, sender);
        }
        EXPECT_EQ(copies[1].GetHeader().messageNumber, copies[0].GetHeader().messageNumber);
        EXPECT_EQ(copies[2].GetHeader().messageNumber, copies[0].GetHeader().messageNumber);
        EXPECT_EQ(copies[1].GetHeader().checksum, copies[0].GetHeader().checksum);
        EXPECT_EQ(copies[2].GetHeader().checksum, copies[0].GetHeader().checksum);
        EXPECT_GT(copies[0].GetHeader().messageNumber, previousNumber);
        previousNumber = copies[0].GetHeader().messageNumber;
    }
    EXPECT_EQ(server.Stop(), "");
}

// The log options reach the receive thread's file: it is set aside at the
// limit, two older files are kept, and what they hold runs on without a gap.
TEST(ServerLogLimitTest, TheReceiveThreadsLogIsSetAsideAtTheLimitAskedFor)
{
    RunningServer server;
    ASSERT_TRUE(server.Start({"--log-limit", "4096", "--log-keep", "2"}));
    const std::string current = server.LogPath();
    constexpr int kPackets = 120;
    UdpTestSocket sender;
    for (int number = 1; number <= kPackets; ++number)
    {
        ASSERT_TRUE(sender.SendPacket(MakeSentPacket(7, static_cast<MessageType>(4), "odd",
                                                     static_cast<std::uint32_t>(number)),
                                      server.Address()));
        // Paced, so that none is lost to a full receive queue.
        if (number % 10 == 0)
        {
            ASSERT_TRUE(WaitUntil([&] { return CountOf(server.Err(), kDefaultCase) >= number; },
                                  RunningServer::kTimeout));
        }
    }

    std::vector<int> numbers;
    for (const std::string& path : {current + ".2", current + ".1", current})
    {
        const std::string text = ReadWholeFile(path);
        EXPECT_EQ(text.substr(0, Banner(0).size()), Banner(0)) << path;
        if (path != current)
        {
            EXPECT_GE(text.size(), 4096u) << path;
            EXPECT_LT(text.size(), 4096u + 100) << path;
        }
        const std::string mark = "\nMessageNumber: ";
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + 1))
        {
            numbers.push_back(std::stoi(text.substr(at + mark.size())));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(current + ".3"));
    ASSERT_FALSE(numbers.empty());
    EXPECT_GT(numbers.front(), 1) << "the oldest files went";
    for (std::size_t index = 0; index < numbers.size(); ++index)
    {
        EXPECT_EQ(numbers[index], numbers.front() + static_cast<int>(index));
    }
    EXPECT_EQ(numbers.back(), kPackets);
    EXPECT_EQ(server.Stop(), "");
}
