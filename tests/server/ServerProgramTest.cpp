// The real Server program, started per test with its own application-data
// folder, spoken to over UDP on 127.0.0.1:15000.
#include "Net/Packet.h"
#include "ProgramPaths.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One limit shared by the waits on the server, so a server that never answers fails the test
// instead of hanging it.
constexpr int kTimeout = 10000;
// Tests compare output byte for byte, so the differences between this and the log's variant
// matter: another prefix here, and a space before the newline there. The size in the text does not
// follow the datagram: the corruption test expects this same line for datagrams of 100, 0 and 1400
// bytes.
const std::string kReceivedLine =
    "NetworkingComponentServer(): Message of size 1056 bytes received.\n";
const std::string kLogReceivedLine =
    "NetworkingComponent(): Message of size 1056 bytes received. \n";
const std::string kSentLine = "NetworkingComponent(): Message of size 1056 bytes sent.\n";
const std::string kSocketLine = "NetworkingComponent(): Socket initialized successfully\n";
// Kept without a line ending because the two outputs end it differently: the error stream adds
// "\n", the log adds " \n". The rejection sentence below is handled the same way, with the console
// in place of the error stream.
const std::string kCorruptedSentence =
    "NetworkingComponent(): [CORRUPTED] The packet received generate a wrong checksum.";
const std::string kRejectedSentence =
    "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it names.";
// Expected on the error stream, not on standard output.
const std::string kDefaultLine = "NetworkingComponent(): Default case triggered.\n";

// Fields of the main thread's /proc stat line: state and its CPU ticks.
bool ReadMainThreadStat(int pid, char& state, long& ticks)
{
    // The main thread's id equals the process id, so this path gives that thread alone.
    // /proc/<pid>/stat would add up the CPU time of all threads and hide which one is busy. When
    // the file cannot be read, for instance because the process has gone, the function returns
    // false and leaves both outputs untouched.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
    {
        return false;
    }
    // The command name may hold spaces: fields are counted after its ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
    {
        values.push_back(value);
    }
    // The state is field 3 of the line and lands at index 0, so utime, field 14, is at index 11
    // and stime, field 15, at index 12. At least 13 values are therefore needed before any of them
    // is read.
    if (values.size() < 13)
    {
        return false;
    }
    state = values[0][0];
    ticks = std::stol(values[11]) + std::stol(values[12]); // utime + stime
    return true;
}

// Gives each test a fresh server, which is why tests can expect exact message numbers: the
// server's own numbering starts at 1 every time. The port is fixed, so two of these tests cannot
// run at the same time on one machine; the second server would fail to bind.
class ServerProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If one of these assertions fails, GoogleTest skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(StartServer(server, "server"));
        // This line is printed after the bind, so from here on a test's first datagram has a
        // socket to arrive at. It is also the last startup line, which lets tests compare the
        // whole console output so far.
        ASSERT_TRUE(WaitUntilFileContains(
            OutPath("server"), "NetworkingComponent(): Waiting a message...\n", kTimeout))
            << Out();
        // The log is awaited separately because it can lag behind the console. Demanding equality
        // with the banner also proves that nothing else has been logged before the test starts.
        ASSERT_TRUE(WaitUntil([&] { return Log() == Banner(0); }, kTimeout)) << Log();
    }

    void TearDown() override
    {
        // The server is stopped before its error stream is read, because sanitizers can report as
        // late as process exit, leaks for example. The text is searched as well as the exit code
        // checked, since undefined-behaviour reports ("runtime error") do not necessarily change
        // that code.
        EXPECT_EQ(server.Stop(kTimeout), 0);
        const std::string errors = Err();
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    }

    bool StartServer(TestProcess& process, const std::string& name)
    {
        // XDG_DATA_HOME moves the server's log tree into the test's temporary folder. The name
        // only selects the output files, so a second server started by the same test shares the
        // data folder but keeps its console output apart from the first one's.
        return process.Start(ProgramPaths::Server(), {}, {{"XDG_DATA_HOME", folder.Path()}},
                             OutPath(name), ErrPath(name));
    }

    std::string OutPath(const std::string& name) const
    {
        return folder.Path() + "/" + name + ".out";
    }
    std::string ErrPath(const std::string& name) const
    {
        return folder.Path() + "/" + name + ".err";
    }
    std::string Out() const { return ReadWholeFile(OutPath("server")); }
    std::string Err() const { return ReadWholeFile(ErrPath("server")); }
    std::string LogDirectory() const
    {
        // Must match the path the server builds below XDG_DATA_HOME; the startup test compares it
        // with the location the server prints.
        return folder.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs";
    }
    std::string Log() const { return ReadWholeFile(LogDirectory() + "/Thread_0.logs"); }

    // Until the server has taken in this many datagrams since it started.
    bool WaitReceived(int count)
    {
        // The count starts at server startup, so a Hello sent by Greet is included: one greeting
        // followed by three more datagrams needs a count of 4. Corrupted datagrams count too.
        return WaitUntil([&] { return CountOf(Out(), kReceivedLine) >= count; }, kTimeout);
    }

    bool WaitLogContains(const std::string& text)
    {
        return WaitUntil([&] { return Log().find(text) != std::string::npos; }, kTimeout);
    }

    // Greets the server from socket; returns the relayed Hello and the Welcome.
    void Greet(UdpTestSocket& socket, std::uint64_t id, Packet& relayed, Packet& welcome)
    {
        // The assertions here return from Greet only, not from the calling test, which goes on
        // with the failure recorded. Clients greeted earlier also get a relay of this Hello, and a
        // test that reads from them later has to take that packet off their queue first.
        ASSERT_TRUE(socket.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", 1), target));
        ASSERT_TRUE(socket.ReceivePacket(relayed, kTimeout));
        ASSERT_TRUE(socket.ReceivePacket(welcome, kTimeout));
        ASSERT_EQ(relayed.GetHeader().messageType, MessageType::Hello);
        ASSERT_EQ(welcome.GetHeader().messageType, MessageType::Welcome);
    }

    // Whether a datagram already waits; only meaningful once a later
    // answer of the server has arrived, since it handles datagrams in order.
    static bool HasPending(UdpTestSocket& socket) { return !socket.Receive(1).empty(); }

    // Members are destroyed in reverse order, so the server object goes before the folder that
    // holds its output and log files.
    TempDirectory folder;
    TestProcess server;
    // Has to agree with the port the server binds, which the startup test checks in the
    // "Successfully bound" line.
    const Platform::SocketAddress target = LoopbackAddress(15000);
};
} // namespace

TEST_F(ServerProgramTest, StartsWithItsConsoleLinesAndLogBanner)
{
    const std::string logFile = LogDirectory() + "/Thread_0.logs";
    // The whole output is compared, so an added, missing or reordered startup line fails here. The
    // "is created" line is expected because the temporary folder starts without a log directory.
    EXPECT_EQ(Out(), kSocketLine + "NetworkingComponent(): Successfully bound on port: 15000\n" +
                         "LogsManager(): Target file location is: " + logFile + "\n" +
                         "LogsManager(CreateDir): The directory \"" + LogDirectory() +
                         "\" is created.\n" + "NetworkingComponent(): Waiting a message...\n");
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(Log(), Banner(0));
    EXPECT_TRUE(server.IsRunning());
}

TEST_F(ServerProgramTest, FirstHelloIsRelayedThenWelcomed)
{
    UdpTestSocket client;
    Packet relayed;
    Packet welcome;
    Platform::SocketAddress from{};
    ASSERT_TRUE(client.SendPacket(MakeSentPacket(0xA1, MessageType::Hello, "hello", 1), target));
    ASSERT_TRUE(client.ReceivePacket(relayed, kTimeout, &from));
    ASSERT_TRUE(client.ReceivePacket(welcome, kTimeout));
    EXPECT_EQ(from.address, target.address);

    EXPECT_TRUE(HasValidChecksum(relayed));
    EXPECT_EQ(relayed.GetHeader().clientID, 0xA1u);
    EXPECT_EQ(relayed.GetHeader().messageType, MessageType::Hello);
    // This is the server's own outgoing number, not the client's. Here both are 1; the relay takes
    // 1 and the welcome takes 2 from the same counter.
    EXPECT_EQ(relayed.GetHeader().messageNumber, 1u);
    EXPECT_EQ(relayed.GetBody().MessageText(), "hello");
    EXPECT_EQ(relayed.GetBody().playerUUID, 0xA1u);
    const std::uint32_t entityID = relayed.GetBody().entityID;

    EXPECT_TRUE(HasValidChecksum(welcome));
    EXPECT_EQ(welcome.Bytes()[0], 1);
    EXPECT_EQ(welcome.GetHeader().clientID, 0u);
    EXPECT_EQ(welcome.GetHeader().messageType, MessageType::Welcome);
    EXPECT_EQ(welcome.GetHeader().messageNumber, 2u);
    EXPECT_EQ(welcome.GetBody().MessageText(), "welcome");
    EXPECT_EQ(welcome.GetBody().entityID, entityID);
    EXPECT_EQ(welcome.GetBody().playerUUID, 0u);
    EXPECT_EQ(welcome.GetBody().position.x, 0.0f);
    EXPECT_EQ(welcome.GetBody().position.y, 0.0f);

    // The packets can arrive before their console lines are written, so the test waits for both
    // "sent" lines and then takes one snapshot for the checks that follow.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Out(), kSentLine) == 2; }, kTimeout));
    const std::string out = Out();
    // Both go out through the bound socket: no socket is made per send.
    EXPECT_NE(out.find(kReceivedLine + "NetworkingComponentServer(): Client connected.\n" +
                       kSentLine + kSentLine),
              std::string::npos)
        << out;
    EXPECT_EQ(CountOf(out, kSocketLine), 1);
}

TEST_F(ServerProgramTest, SecondClientIsRelayedInAscendingIdOrder)
{
    UdpTestSocket later;
    UdpTestSocket earlier;
    Packet relayed;
    Packet welcome;
    Greet(later, 500, relayed, welcome);
    const std::uint32_t laterEntity = welcome.GetBody().entityID;

    // 300 < 500: the newcomer gets its own relay first, then the known client.
    Packet ownRelay;
    Packet newcomerWelcome;
    Packet otherRelay;
    ASSERT_TRUE(earlier.SendPacket(MakeSentPacket(300, MessageType::Hello, "hello", 1), target));
    ASSERT_TRUE(earlier.ReceivePacket(ownRelay, kTimeout));
    ASSERT_TRUE(earlier.ReceivePacket(newcomerWelcome, kTimeout));
    ASSERT_TRUE(later.ReceivePacket(otherRelay, kTimeout));
    // The packets arrive on different sockets, so arrival order proves nothing; the numbers show
    // the sending order. The first greeting used 1 and 2, then the relay to 300 is 3, the relay to
    // 500 is 4 and the welcome is 5.
    EXPECT_EQ(ownRelay.GetHeader().messageNumber, 3u);
    EXPECT_EQ(otherRelay.GetHeader().messageNumber, 4u);
    EXPECT_EQ(newcomerWelcome.GetHeader().messageNumber, 5u);
    for (const Packet* packet : {&ownRelay, &otherRelay})
    {
        EXPECT_TRUE(HasValidChecksum(*packet));
        EXPECT_EQ(packet->GetHeader().clientID, 300u);
        EXPECT_EQ(packet->GetBody().playerUUID, 300u);
        EXPECT_EQ(packet->GetBody().entityID, newcomerWelcome.GetBody().entityID);
    }
    EXPECT_NE(newcomerWelcome.GetBody().entityID, laterEntity);
    // The lines are written once the server has nothing left to read, which
    // may be a moment after its packets arrived.
    EXPECT_TRUE(WaitUntil(
        [&] { return CountOf(Out(), "NetworkingComponentServer(): Client connected.\n") == 2; },
        kTimeout));
}

TEST_F(ServerProgramTest, SameIdFromAnotherSocketIsAlreadyConnected)
{
    UdpTestSocket first;
    UdpTestSocket second;
    Packet relayed;
    Packet welcome;
    Greet(first, 42, relayed, welcome);
    ASSERT_TRUE(second.SendPacket(MakeSentPacket(42, MessageType::Hello, "hello", 7), target));
    ASSERT_TRUE(WaitLogContains("NetworkingComponentServer(): Client already connected. \n"));
    // Read without a further wait, which relies on the console line being written no later than
    // the log line awaited above. The two texts differ by the space before the newline.
    EXPECT_NE(Out().find("NetworkingComponentServer(): Client already connected.\n"),
              std::string::npos);

    // The first address stays the one relays go to.
    ASSERT_TRUE(first.SendPacket(MakeSentPacket(42, MessageType::PlayerPosition,
                                                "Player position update", 2, 1, 42, 5.0f, 6.0f),
                                 target));
    Packet position;
    ASSERT_TRUE(first.ReceivePacket(position, kTimeout));
    // The greeting used 1 and 2, so 3 shows that the repeated Hello caused no packet at all,
    // neither relay nor welcome.
    EXPECT_EQ(position.GetHeader().messageNumber, 3u);
    EXPECT_FALSE(HasPending(second));
    EXPECT_FALSE(HasPending(first));
}

TEST_F(ServerProgramTest, PlayerPositionIsRelayedToEveryClientInIdOrder)
{
    UdpTestSocket low;
    UdpTestSocket high;
    Packet relayed;
    Packet welcome;
    Greet(low, 100, relayed, welcome);
    Greet(high, 200, relayed, welcome);
    // Left unread, this packet would be first in the queue and be taken for the position relay
    // below.
    ASSERT_TRUE(low.ReceivePacket(relayed, kTimeout)); // the relay of 200's Hello
    const std::uint32_t entity = welcome.GetBody().entityID;

    // Whatever the padding holds travels unchanged in the copies.
    Packet report = MakeSentPacket(200, MessageType::PlayerPosition, "Player position update", 9,
                                   entity, 200, 10.5f, -20.25f);
    report.Bytes()[1053] = 0x5a;
    report.Bytes()[26] = 0x6b;
    // The bytes were changed after MakeSentPacket had built the packet. Without a new checksum the
    // server would drop it as corrupted, and the receives below would time out.
    report.StampChecksum();
    ASSERT_TRUE(high.SendPacket(report, target));

    Packet toLow;
    Packet toHigh;
    ASSERT_TRUE(low.ReceivePacket(toLow, kTimeout));
    ASSERT_TRUE(high.ReceivePacket(toHigh, kTimeout));
    // Client 100's greeting used 1 and 2; client 200's used 3 and 4 for its relays and 5 for the
    // welcome. The position therefore goes to 100 as 6 and to 200 as 7.
    EXPECT_EQ(toLow.GetHeader().messageNumber, 6u);
    EXPECT_EQ(toHigh.GetHeader().messageNumber, 7u);
    for (const Packet* packet : {&toLow, &toHigh})
    {
        EXPECT_TRUE(HasValidChecksum(*packet));
        EXPECT_EQ(packet->GetHeader().clientID, 200u);
        EXPECT_EQ(packet->GetHeader().messageType, MessageType::PlayerPosition);
        EXPECT_EQ(packet->GetBody().MessageText(), "Player position update");
        EXPECT_EQ(packet->GetBody().playerUUID, 200u);
        EXPECT_EQ(packet->GetBody().entityID, entity);
        EXPECT_EQ(packet->GetBody().position.x, 10.5f);
        EXPECT_EQ(packet->GetBody().position.y, -20.25f);
        EXPECT_EQ(packet->Bytes()[1053], 0x5a);
        EXPECT_EQ(packet->Bytes()[26], 0x6b);
    }
}

TEST_F(ServerProgramTest, DisconnectForgetsTheClient)
{
    UdpTestSocket stays;
    UdpTestSocket leaves;
    Packet relayed;
    Packet welcome;
    Greet(stays, 1, relayed, welcome);
    Greet(leaves, 2, relayed, welcome);
    ASSERT_TRUE(stays.ReceivePacket(relayed, kTimeout));

    ASSERT_TRUE(leaves.SendPacket(MakeSentPacket(2, MessageType::Disconnect, "bye", 3), target));
    // The second Disconnect names a client that is already forgotten. Its log line comes last, so
    // waiting for it means both have been handled.
    ASSERT_TRUE(leaves.SendPacket(MakeSentPacket(2, MessageType::Disconnect, "bye", 4), target));
    ASSERT_TRUE(WaitLogContains("NetworkingComponentServer(): Client is not connected. \n"));
    // The one who stays is told, once, who left.
    const std::string out = Out();
    // Matched as one continuous run: a single "sent" line stands between the two received lines
    // and none may appear around the second, so the leaver gets no copy and the repeat sends
    // nothing.
    EXPECT_NE(out.find(kReceivedLine + "NetworkingComponentServer(): Client disconnected.\n" +
                       kSentLine + kReceivedLine +
                       "NetworkingComponentServer(): Client is not connected.\n"),
              std::string::npos)
        << out;
    Packet notice;
    ASSERT_TRUE(stays.ReceivePacket(notice, kTimeout));
    EXPECT_EQ(notice.GetHeader().messageType, MessageType::Disconnect);
    // The two greetings used 1 and 2, then 3 to 5. The notice is 6 and the position below is 7,
    // which leaves no room for a second notice.
    EXPECT_EQ(notice.GetHeader().messageNumber, 6u);
    EXPECT_EQ(notice.GetBody().playerUUID, 2u);
    EXPECT_EQ(notice.GetBody().entityID, welcome.GetBody().entityID);

    ASSERT_TRUE(stays.SendPacket(
        MakeSentPacket(1, MessageType::PlayerPosition, "Player position update", 5, 1, 1), target));
    Packet position;
    ASSERT_TRUE(stays.ReceivePacket(position, kTimeout));
    EXPECT_EQ(position.GetHeader().messageType, MessageType::PlayerPosition);
    EXPECT_EQ(position.GetHeader().messageNumber, 7u);
    EXPECT_FALSE(HasPending(leaves));
}

TEST_F(ServerProgramTest, SendersThatAreNotTheClientTheyNameAreRejected)
{
    UdpTestSocket known;
    // Binding to a second loopback address gives this socket a sender address that differs from
    // the known client's, while it can still reach the server.
    UdpTestSocket impostor("127.0.0.2");
    ASSERT_TRUE(impostor.IsOpen());
    Packet relayed;
    Packet welcome;
    Greet(known, 10, relayed, welcome);

    // An id that never said Hello, then the known id from another address.
    ASSERT_TRUE(impostor.SendPacket(
        MakeSentPacket(11, MessageType::PlayerPosition, "Player position update", 1, 5, 11),
        target));
    ASSERT_TRUE(impostor.SendPacket(
        MakeSentPacket(10, MessageType::PlayerPosition, "Player position update", 2, 5, 10),
        target));
    ASSERT_TRUE(impostor.SendPacket(MakeSentPacket(10, MessageType::Disconnect, "bye", 3), target));
    // One Hello and three datagrams from the impostor.
    ASSERT_TRUE(WaitReceived(4));
    ASSERT_TRUE(
        WaitUntil([&] { return CountOf(Log(), kRejectedSentence + " \n") == 3; }, kTimeout));
    EXPECT_EQ(CountOf(Out(), kReceivedLine + kRejectedSentence + "\n"), 3);

    // Still known at its own address, and nothing was relayed meanwhile.
    ASSERT_TRUE(known.SendPacket(
        MakeSentPacket(10, MessageType::PlayerPosition, "Player position update", 4, 5, 10),
        target));
    Packet position;
    ASSERT_TRUE(known.ReceivePacket(position, kTimeout));
    // Directly after the greeting's 1 and 2, so none of the three rejected datagrams used up a
    // number. In particular the forged Disconnect did not remove the client, or this relay would
    // not arrive.
    EXPECT_EQ(position.GetHeader().messageNumber, 3u);
    EXPECT_FALSE(HasPending(impostor));
}

TEST_F(ServerProgramTest, OtherTypesTakeTheDefaultCase)
{
    UdpTestSocket client;
    Packet relayed;
    Packet welcome;
    Greet(client, 3, relayed, welcome);
    const std::vector<std::uint8_t> types = {0, 2, 4, 6, 255};
    // The type doubles as the message number. 255 goes last, so once its dump is in the log, those
    // of the other four are there too.
    for (const std::uint8_t type : types)
    {
        ASSERT_TRUE(client.SendPacket(
            MakeSentPacket(3, static_cast<MessageType>(type), "other", type, 8, 3), target));
    }
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Err(), kDefaultLine) == 5; }, kTimeout)) << Err();
    EXPECT_EQ(Err(), kDefaultLine + kDefaultLine + kDefaultLine + kDefaultLine + kDefaultLine);
    // The error stream is written at once, the log in batches.
    ASSERT_TRUE(WaitLogContains("MessageType: 255\nMessage: other\n"));
    const std::string log = Log();
    for (const std::uint8_t type : types)
    {
        EXPECT_NE(log.find("MessageType: " + std::to_string(type) + "\nMessage: other\n"),
                  std::string::npos);
    }
    // Still the two packets of the greeting: the default case sends nothing.
    EXPECT_EQ(CountOf(Out(), kSentLine), 2);
    EXPECT_FALSE(HasPending(client));
}

TEST_F(ServerProgramTest, CorruptedDatagramsAreReportedAndDropped)
{
    UdpTestSocket client;
    // The short datagram's missing tail comes from this one, whose
    // playerUUID differs: the mix fails the check too.
    Packet changed = MakeSentPacket(4, MessageType::Hello, "hello", 1, 0, 99);
    // The checksum is deliberately not stamped again, so this single byte makes the packet
    // invalid. It also shows that the check covers padding.
    changed.Bytes()[5] = 0x01; // padding after the initialised flag
    const Packet valid = MakeSentPacket(4, MessageType::Hello, "hello", 2);
    ASSERT_TRUE(client.SendPacket(changed, target));
    ASSERT_TRUE(client.SendBytes(valid.Bytes(), 100, target));
    // An empty datagram is expected to be counted and reported like the others, and the server
    // must keep reading after it.
    ASSERT_TRUE(client.SendBytes(valid.Bytes(), 0, target));
    // A longer datagram is checked on its first 1056 bytes: here its last
    // packet byte is changed.
    std::vector<unsigned char> longer(1400, 0xcc);
    std::memcpy(longer.data(), valid.Bytes(), Packet::kWireSize);
    longer[Packet::kWireSize - 1] = 0x01;
    ASSERT_TRUE(client.SendBytes(longer.data(), static_cast<int>(longer.size()), target));
    ASSERT_TRUE(WaitReceived(4));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(Err(), kCorruptedSentence) == 4; }, kTimeout));
    EXPECT_EQ(Err(), kCorruptedSentence + "\n" + kCorruptedSentence + "\n" + kCorruptedSentence +
                         "\n" + kCorruptedSentence + "\n");
    // 21 is the length of the searched text including its newline, so the rest is everything
    // printed after startup. It must be the four received lines and nothing else: no client
    // connected, no packet sent.
    EXPECT_EQ(Out().substr(Out().find("Waiting a message...\n") + 21),
              kReceivedLine + kReceivedLine + kReceivedLine + kReceivedLine);
    const std::string corrupted = kLogReceivedLine + kCorruptedSentence + " \n";
    EXPECT_EQ(Log(), Banner(0) + corrupted + corrupted + corrupted + corrupted);

    // The bytes after the first 1056 do not count; nobody was recorded by
    // the corrupted ones, so this Hello makes the first client.
    longer[Packet::kWireSize - 1] = valid.Bytes()[Packet::kWireSize - 1];
    ASSERT_TRUE(client.SendBytes(longer.data(), static_cast<int>(longer.size()), target));
    Packet relayed;
    ASSERT_TRUE(client.ReceivePacket(relayed, kTimeout));
    // Number 1 shows that the four corrupted datagrams led to no packet.
    EXPECT_EQ(relayed.GetHeader().messageNumber, 1u);
    EXPECT_EQ(relayed.GetBody().playerUUID, 4u);
}

TEST_F(ServerProgramTest, LogRecordsTheTrafficByteForByte)
{
    UdpTestSocket client;
    UdpTestSocket stranger("127.0.0.2");
    const Packet hello = MakeSentPacket(77, MessageType::Hello, "hello", 1);
    ASSERT_TRUE(client.SendPacket(hello, target));
    Packet relayed;
    Packet welcome;
    ASSERT_TRUE(client.ReceivePacket(relayed, kTimeout));
    ASSERT_TRUE(client.ReceivePacket(welcome, kTimeout));
    const std::uint32_t entity = welcome.GetBody().entityID;

    const Packet move = MakeSentPacket(77, MessageType::PlayerPosition, "Player position update", 2,
                                       entity, 77, 1.5f, 2.5f);
    Packet broken = move;
    // Changed without a new checksum, so the server must report this copy as corrupted. The
    // expected log below has no dump for it, while the unknown and the rejected sender's packets
    // are dumped before their verdict.
    broken.Bytes()[1054] = 0xff;
    const Packet unknownLeaves = MakeSentPacket(78, MessageType::Disconnect, "bye", 3);
    const Packet impostor = MakeSentPacket(77, MessageType::PlayerPosition,
                                           "Player position update", 4, entity, 77, 9.0f, 9.0f);
    ASSERT_TRUE(client.SendPacket(move, target));
    ASSERT_TRUE(client.ReceivePacket(relayed, kTimeout));
    ASSERT_TRUE(client.SendPacket(broken, target));
    ASSERT_TRUE(client.SendPacket(unknownLeaves, target));
    ASSERT_TRUE(stranger.SendPacket(impostor, target));
    ASSERT_TRUE(WaitReceived(5));
    // The rejection is the last entry expected, so its arrival means the earlier ones can be
    // compared as well.
    ASSERT_TRUE(WaitLogContains(kRejectedSentence));

    EXPECT_EQ(Log(), Banner(0) + kLogReceivedLine + Dump(hello) +
                         "NetworkingComponentServer(): Client connected. \n" + kLogReceivedLine +
                         Dump(move) + kLogReceivedLine + kCorruptedSentence + " \n" +
                         kLogReceivedLine + Dump(unknownLeaves) +
                         "NetworkingComponentServer(): Client is not connected. \n" +
                         kLogReceivedLine + Dump(impostor) + kRejectedSentence + " \n");
}

TEST_F(ServerProgramTest, DescriptorsStayFlatThroughALongRelayRun)
{
    UdpTestSocket client;
    Packet relayed;
    Packet welcome;
    Greet(client, 9, relayed, welcome);
    // Counted while the server is idle, once its log file, kept open from
    // the first datagram on, is open.
    const int pid = server.Pid();
    ASSERT_TRUE(WaitLogContains("Client connected. \n"));
    const int before = CountOpenDescriptors(pid);
    ASSERT_GT(before, 0);

    constexpr int kPackets = 10000;
    std::uint32_t lastNumber = welcome.GetHeader().messageNumber;
    for (int index = 0; index < kPackets; ++index)
    {
        // Whole numbers up to 10000 fit a float exactly, so each position identifies its packet
        // and can be compared with == below.
        const float x = static_cast<float>(index);
        ASSERT_TRUE(client.SendPacket(MakeSentPacket(9, MessageType::PlayerPosition,
                                                     "Player position update",
                                                     static_cast<std::uint32_t>(index + 2),
                                                     welcome.GetBody().entityID, 9, x, 0.0f),
                                      target));
        // One at a time, so that no datagram is lost to a full queue.
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return client.ReceivePacket(relayed, kTimeout) &&
                       relayed.GetHeader().messageType == MessageType::PlayerPosition &&
                       relayed.GetBody().position.x == x;
            },
            kTimeout))
            << "relay " << index;
        // Only growth is required here, not steps of one.
        ASSERT_GT(relayed.GetHeader().messageNumber, lastNumber);
        lastNumber = relayed.GetHeader().messageNumber;
    }
    // The result is ignored on purpose: this only gives descriptors that are still closing time to
    // go. The comparison below decides, and it fails for fewer descriptors as well as for more.
    WaitUntil([&] { return CountOpenDescriptors(pid) <= before; }, kTimeout);
    const int after = CountOpenDescriptors(pid);
    RecordProperty("descriptors_before", before);
    RecordProperty("descriptors_after", after);
    EXPECT_EQ(after, before);
}

TEST_F(ServerProgramTest, ListensOnLoopbackOnly)
{
    // 127.0.0.2 is this machine too, but not the address the server bound.
    UdpTestSocket client;
    Platform::SocketAddress elsewhere = target;
    elsewhere.address = LoopbackAddress(0, "127.0.0.2").address;
    // Sending succeeds although nobody receives it, because UDP does not confirm delivery.
    ASSERT_TRUE(client.SendPacket(MakeSentPacket(1, MessageType::Hello, "hello", 1), elsewhere));
    Packet relayed;
    Packet welcome;
    Greet(client, 2, relayed, welcome);
    EXPECT_EQ(relayed.GetBody().playerUUID, 2u);
    // Had the first Hello been received, client 1 would have taken numbers 1 and 2, and Greet
    // would have read its relay, with playerUUID 1, instead of this one.
    EXPECT_EQ(relayed.GetHeader().messageNumber, 1u);
    ASSERT_TRUE(WaitReceived(1));
    EXPECT_EQ(CountOf(Out(), kReceivedLine), 1);
}

TEST_F(ServerProgramTest, SecondServerReportsTheTakenPortAndFails)
{
    TestProcess second;
    ASSERT_TRUE(StartServer(second, "second"));
    EXPECT_EQ(second.WaitForExit(kTimeout), 1);
    // The output ends after the socket line, without the log manager's lines, so the second server
    // gives up at the bind and does not go on to set up its log.
    EXPECT_EQ(ReadWholeFile(OutPath("second")), kSocketLine);
    EXPECT_EQ(ReadWholeFile(ErrPath("second")),
              "NetworkingComponent(): Binding error - Code: 98\n");

    EXPECT_TRUE(server.IsRunning());
    UdpTestSocket client;
    Packet relayed;
    Packet welcome;
    // A running process alone would not prove much; a full greeting shows that the first server
    // still owns the port and answers.
    Greet(client, 5, relayed, welcome);
}

TEST_F(ServerProgramTest, MainThreadWaitsWithoutSpinning)
{
    char state = 0;
    long startTicks = 0;
    ASSERT_TRUE(ReadMainThreadStat(server.Pid(), state, startTicks));
    int samples = 0;
    int running = 0;
    // Half a second of samples: a spinning loop would be seen running and
    // would cost about 50 ticks of CPU time meanwhile.
    WaitUntil(
        [&]
        {
            long ticks = 0;
            // A failed read still counts as a sample but not as running. The ticks read here are
            // not used; CPU time is judged from the readings before and after the loop.
            if (ReadMainThreadStat(server.Pid(), state, ticks) && state == 'R')
            {
                ++running;
            }
            // WaitUntil serves as the sampling timer here: the condition turns true on its
            // hundredth call, whatever was seen.
            return ++samples >= 100;
        },
        kTimeout);
    long endTicks = 0;
    ASSERT_TRUE(ReadMainThreadStat(server.Pid(), state, endTicks));
    // Small allowances instead of zero, since the thread may briefly wake or finish startup work.
    // A spinning thread would exceed both limits by far.
    EXPECT_LE(running, 2);
    EXPECT_LE(endTicks - startTicks, 3);
}
