// The components with the library's own settings, the server's: every client
// component's Init takes the id it is given and every construction and
// destruction resets the process's clientID.
#include "CapturedOutput.h"
#include "Logs/LogsManager.h"
#include "Logs/ThreadStruct.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/SessionToken.h"
#include "Relay/NetworkingComponentServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "UdpTestSocket.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

namespace
{
// Upper bound for waits that are expected to succeed: a lost datagram fails the test instead of
// hanging it.
constexpr int kTimeout = 5000;

// The port field is in network order, so it is swapped before printing. On a little-endian host
// the raw field for 15000 (0x3a98) would read as 0x983a, which is 38970.
std::string PortText(const Platform::SocketAddress& address)
{
    return std::to_string(Platform::NetworkToHost16(address.port));
}

// Owns the process-wide state a test changes, so tests stay independent
// when the whole binary runs in one process.
class NetworkingTest : public ::testing::Test
{
protected:
    // Runs after the test body's own components are gone and before the fixture's members are
    // destroyed. The message counter is not reset here, which is why the tests compare it with a
    // value they read first.
    void TearDown() override
    {
        NetworkingComponentClient::clientID.store(0);
        NetworkingComponentClient::sessionToken.store(0);
        // The entity table is shared by the whole process and is touched under this mutex in the
        // tests as well.
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        NetworkingComponentClient::localEntities.clear();
    }

    // Must stay declared before dataHome, whose initialiser reads its path. Destruction runs in
    // reverse, so the variable is restored before the folder object goes.
    TempDirectory folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
};

class ClientComponentTest : public NetworkingTest
{
};

class ServerComponentTest : public NetworkingTest
{
};
} // namespace

TEST_F(ClientComponentTest, InitAddressGivesPortInNetworkOrderAndAnyAddress)
{
    NetworkingComponentClient component;
    Platform::SocketAddress address;
    // Filling the struct with ones first exposes a byte that InitAddress forgets to write.
    std::memset(&address, 0xff, sizeof(address));
    EXPECT_TRUE(component.InitAddress(address, 15000));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&address);
    EXPECT_EQ(address.family, Platform::kAddressFamilyIPv4);
    // 15000 is 0x3a98, and network order puts the high byte 0x3a first whatever the host's own
    // byte order is.
    EXPECT_EQ(bytes[2], 0x3a);
    EXPECT_EQ(bytes[3], 0x98);
    EXPECT_EQ(address.address, 0u);
    // Bytes 8 to 15 are the padding at the end of the 16-byte IPv4 socket address and must be
    // cleared too.
    for (int index = 8; index < 16; ++index)
    {
        EXPECT_EQ(bytes[index], 0);
    }
    EXPECT_EQ(component.GetPort(), 15000);
}

TEST_F(ClientComponentTest, ProtocolSelectsTheKindOfSocket)
{
    // Only a stream socket can listen.
    NetworkingComponentClient unknown;
    // A protocol value of 0 is accepted by Init, and the socket made for it must be able to
    // listen, so it has to be a stream socket.
    ASSERT_TRUE(unknown.Init(0, static_cast<NetworkProtocol>(0)));
    CapturedOutput unknownOut;
    ASSERT_TRUE(unknown.CreateSocket());
    EXPECT_EQ(unknownOut.End(), "NetworkingComponent(): Socket initialized successfully\n");
    EXPECT_TRUE(Platform::SocketListen(unknown.GetSocket()));

    NetworkingComponentClient datagram;
    ASSERT_TRUE(datagram.Init(0, NetworkProtocol::UDP));
    CapturedOutput datagramOut;
    ASSERT_TRUE(datagram.CreateSocket());
    datagramOut.End();
    EXPECT_FALSE(Platform::SocketListen(datagram.GetSocket()));
}

TEST_F(ClientComponentTest, InitRefusesASecondCallAndTakesEachIdInTheServer)
{
    // The id checks below hold just under this setting, so it is confirmed before anything else.
    EXPECT_TRUE(ProgramSettings::Get().perComponentClientID);
    {
        NetworkingComponentClient first;
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 0u);
        ASSERT_TRUE(first.Init(11, NetworkProtocol::UDP));
        EXPECT_TRUE(first.IsInitialized());
        // The refused call must also leave the id alone: it stays 11 and does not become 12.
        EXPECT_FALSE(first.Init(12, NetworkProtocol::UDP));
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 11u);

        // Constructing a second component resets the shared id to 0 even though the first is still
        // alive and was given 11.
        NetworkingComponentClient second;
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 0u);
        ASSERT_TRUE(second.Init(0, NetworkProtocol::UDP));
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 0u);
        // An id of 0 does not mean uninitialised: the component was set up with 0 and still
        // refuses another Init.
        ASSERT_TRUE(second.Init(0, NetworkProtocol::UDP) == false);
        NetworkingComponentClient third;
        ASSERT_TRUE(third.Init(13, NetworkProtocol::UDP));
        EXPECT_EQ(NetworkingComponentClient::clientID.load(), 13u);
    }
    // The scope has closed and destroyed the three components, which takes the id from 13 back to
    // 0.
    EXPECT_EQ(NetworkingComponentClient::clientID.load(), 0u);
}

TEST_F(ClientComponentTest, SetupWritesTheTargetLine)
{
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(1, NetworkProtocol::UDP));
    CapturedOutput out;
    EXPECT_TRUE(component.Setup("127.0.0.1", 15000));
    EXPECT_EQ(out.End(),
              "NetworkingComponent(): Socket initialized successfully\n"
              "NetworkingComponent(): Target structure successfully initialized with ip address: "
              "[127.0.0.1:15000].\n");
    // LoopbackAddress(0) serves for its address part alone; the port is checked separately, in
    // network order.
    EXPECT_EQ(component.GetTargetAddress().address, LoopbackAddress(0).address);
    EXPECT_EQ(component.GetTargetAddress().port, Platform::HostToNetwork16(15000));
}

// A text that is not a dotted IPv4 address fails Setup as a conversion error
// does, with the invalid-argument code the conversion itself does not set;
// the socket and its start-up reference are released.
class NotAnAddressTest : public NetworkingTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(NotAnAddressTest, SetupFailsWithTheInvalidArgumentCode)
{
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(1, NetworkProtocol::UDP));
    // Read after Init, so the component's own start-up reference is already in the number. The
    // failed Setup gives that one back, hence references - 1 at the end.
    const int references = Platform::SocketStartupReferences();
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    EXPECT_FALSE(component.Setup(GetParam(), 15000));
    // The socket is created before the text is converted, so the success line appears even though
    // Setup fails.
    EXPECT_EQ(out.End(), "NetworkingComponent(): Socket initialized successfully\n");
    EXPECT_EQ(err.End(),
              "NetworkingComponent(): Error during structure initialization with this code: " +
                  std::to_string(EINVAL) + "\n");
    EXPECT_EQ(component.GetSocket(), Platform::kNoSocket);
    EXPECT_EQ(Platform::SocketStartupReferences(), references - 1);
}

// Covers a host name, too few parts, a part above 255, an attached port, a leading space, an empty
// text and a null pointer. The null has to be refused like the others and not read.
INSTANTIATE_TEST_SUITE_P(Texts, NotAnAddressTest,
                         ::testing::Values("localhost", "1.2.3", "256.0.0.1", "127.0.0.1:15000",
                                           " 127.0.0.1", "", nullptr));

TEST_F(ClientComponentTest, ASendThatFailsIsReportedAndNotCounted)
{
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(1, NetworkProtocol::UDP));
    CapturedOutput setupOut;
    // Port 0 is no destination: the system refuses the send.
    ASSERT_TRUE(component.Setup("127.0.0.1", 0));
    setupOut.End();

    const std::uint32_t before = NetworkingComponentClient::nextMessageNumber.load();
    Packet packet;
    packet.Init(0, MessageType::Hello, "hello", 0);
    CapturedOutput err(CapturedOutput::Stream::Error);
    EXPECT_FALSE(component.Send(packet));
    // 22 is EINVAL on Linux, so the expected text is tied to that platform.
    EXPECT_EQ(err.End(), "NetworkingComponent(): Sending error with this code: 22\n");
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), before);
}

TEST_F(ClientComponentTest, SendStampsIdNumberAndChecksumAndCountsOnlySuccess)
{
    UdpTestSocket receiver;
    ASSERT_TRUE(receiver.IsOpen());
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(77, NetworkProtocol::UDP));
    const std::string port = std::to_string(receiver.LocalPort());
    CapturedOutput setupOut;
    ASSERT_TRUE(component.Setup("127.0.0.1", receiver.LocalPort()));
    setupOut.End();

    // The counter belongs to the process and keeps whatever earlier tests left in it, so the
    // checks are relative to this value.
    const std::uint32_t first = NetworkingComponentClient::nextMessageNumber.load();
    Packet packet;
    packet.Init(0, MessageType::Hello, "hello", 0);
    // Junk in both fields shows that Send overwrites what the caller left there.
    packet.GetHeader().checksum = 123;
    packet.GetHeader().messageNumber = 999;
    CapturedOutput sendOut;
    ASSERT_TRUE(component.Send(packet));
    // The same object goes out twice, so the second send has to replace the number and checksum
    // left by the first. With a counter of 10 the two carry 10 and 11, and the counter ends at 12.
    ASSERT_TRUE(component.Send(packet));
    // The whole fixed-size packet is sent, 1056 bytes, however short the text is.
    EXPECT_EQ(sendOut.End(), "NetworkingComponent(): Message of size 1056 bytes sent.\n"
                             "NetworkingComponent(): Message of size 1056 bytes sent.\n");
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), first + 2);
    // The caller's packet keeps what the second send stamped.
    EXPECT_EQ(packet.GetHeader().messageNumber, first + 1);
    EXPECT_TRUE(HasValidChecksum(packet));

    Packet one;
    Packet two;
    ASSERT_TRUE(receiver.ReceivePacket(one, kTimeout));
    ASSERT_TRUE(receiver.ReceivePacket(two, kTimeout));
    // The packet was built with client id 0; the 77 comes from the component's Init.
    EXPECT_EQ(one.GetHeader().clientID, 77u);
    EXPECT_EQ(one.GetHeader().messageNumber, first);
    EXPECT_EQ(two.GetHeader().messageNumber, first + 1);
    EXPECT_TRUE(HasValidChecksum(one));
    EXPECT_TRUE(HasValidChecksum(two));
    // The two datagrams differ just in their message number, so equal checksums would mean that
    // the number is not covered.
    EXPECT_NE(one.GetHeader().checksum, two.GetHeader().checksum);
    EXPECT_EQ(one.Bytes()[0], 1);
    EXPECT_EQ(one.GetBody().MessageText(), "hello");
}

TEST_F(ClientComponentTest, EverySendAfterTheWelcomeReturnsItsTokenSayingWhichSocketSentIt)
{
    UdpTestSocket receiver;
    NetworkingComponentClient longLived;
    NetworkingComponentClient temporary;
    CapturedOutput setupOut;
    // Both components are constructed before either gets its id, because a construction resets the
    // shared id to 0.
    ASSERT_TRUE(longLived.Init(77, NetworkProtocol::UDP));
    ASSERT_TRUE(longLived.Setup("127.0.0.1", receiver.LocalPort()));
    ASSERT_TRUE(temporary.Init(77, NetworkProtocol::UDP));
    ASSERT_TRUE(temporary.Setup("127.0.0.1", receiver.LocalPort()));
    // The temporary component is left unmarked, so the flag in each received token tells which of
    // the two sent it.
    longLived.SetLongLived(true);

    // The Welcome, as the receive thread takes it from the server's address.
    Packet welcome;
    welcome.Init(1, MessageType::Welcome, "welcome", 5);
    SessionToken handed;
    handed.value = 0x0123456789abcdefULL;
    // The token goes in before the checksum is stamped; the other way round the stamp would not
    // match the packet's bytes.
    ASSERT_TRUE(handed.WriteTo(welcome));
    welcome.StampChecksum();
    ThreadStruct thread;
    thread.logsManager = new LogsManager("Thread_1.logs", "ThreadsLogs");
    Vorn::NetworkingComponent::ReceiveState state;
    // Same address as the Setup target but with port 9, and the token is still expected to be
    // taken.
    state.from = LoopbackAddress(9);
    std::memcpy(state.buffer, welcome.Bytes(), Packet::kWireSize);
    // Called directly on the test's own thread, so the token is in place when the call returns and
    // no waiting is needed.
    longLived.HandleDatagram(thread, state, Packet::kWireSize);
    setupOut.End();
    // The token is kept process-wide, which is how the temporary component can return one it was
    // not handed itself.
    ASSERT_EQ(NetworkingComponentClient::sessionToken.load(), handed.value);

    Packet hello;
    hello.Init(0, MessageType::Hello, "hello", 0);
    Packet fromLongLived;
    fromLongLived.Init(0, MessageType::PlayerPosition, "Player position update", 5);
    // A separate copy, because Send writes into the packet it is given and the first send would
    // otherwise leave its token behind.
    Packet fromTemporary = fromLongLived;
    Packet goodbye;
    goodbye.Init(0, MessageType::Disconnect, "disconnect", 0);
    CapturedOutput sendOut;
    ASSERT_TRUE(longLived.Send(hello));
    ASSERT_TRUE(longLived.Send(fromLongLived));
    ASSERT_TRUE(temporary.Send(fromTemporary));
    ASSERT_TRUE(longLived.Send(goodbye));
    sendOut.End();

    // A greeting starts a session anew and carries none; everything else
    // carries it, flagged by the socket it left from, under a valid checksum.
    const struct
    {
        RecordReader::Result read;
        std::uint8_t flags;
    } expected[] = {{RecordReader::Result::Absent, 0},
                    {RecordReader::Result::Read, SessionToken::kFromLongLivedSocket},
                    {RecordReader::Result::Read, 0},
                    {RecordReader::Result::Read, SessionToken::kFromLongLivedSocket}};
    // Pairs the nth received packet with the nth send, so this table must follow the order of the
    // four Send calls above.
    for (const auto& [read, flags] : expected)
    {
        Packet received;
        ASSERT_TRUE(receiver.ReceivePacket(received, kTimeout));
        EXPECT_TRUE(HasValidChecksum(received));
        SessionToken carried;
        // ASSERT rather than EXPECT: the checks below read the token, which means nothing if the
        // result is not the expected one.
        ASSERT_EQ(SessionToken::ReadFrom(received, carried), read);
        if (read == RecordReader::Result::Read)
        {
            EXPECT_EQ(carried.value, handed.value);
            EXPECT_EQ(carried.flags, flags);
        }
    }
}

TEST_F(ClientComponentTest, SendPlayerPositionReportsEveryEntryOfTheObject)
{
    UdpTestSocket receiver;
    ASSERT_TRUE(receiver.IsOpen());
    // Never dereferenced: the component only compares them.
    GameObject* player = reinterpret_cast<GameObject*>(&receiver);
    // Any second distinct address will do, and it stands for an object the report must leave out.
    GameObject* other = reinterpret_cast<GameObject*>(&folder);
    {
        const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
        // The player owns entities 3 and 4 and the other object owns 9, so one position report
        // must produce exactly two packets.
        NetworkingComponentClient::localEntities = {{3, player}, {9, other}, {4, player}};
    }
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(55, NetworkProtocol::UDP));
    CapturedOutput out;
    ASSERT_TRUE(component.Setup("127.0.0.1", receiver.LocalPort()));
    component.SendPlayerPosition(Vector2<float>(12.5f, -3.0f), player);
    // A null object matches no entry, so this call must send nothing.
    component.SendPlayerPosition(Vector2<float>(1.0f, 1.0f), nullptr);
    out.End();

    // A set leaves the order of the two packets open, yet still catches a duplicate: entity 3 sent
    // twice would give {3} instead of {3, 4}.
    std::set<std::uint32_t> entities;
    for (int count = 0; count < 2; ++count)
    {
        Packet packet;
        ASSERT_TRUE(receiver.ReceivePacket(packet, kTimeout));
        EXPECT_TRUE(HasValidChecksum(packet));
        EXPECT_EQ(packet.GetHeader().clientID, 55u);
        EXPECT_EQ(packet.GetHeader().messageType, MessageType::PlayerPosition);
        EXPECT_EQ(packet.GetBody().MessageText(), "Player position update");
        EXPECT_EQ(packet.GetBody().playerUUID, 55u);
        EXPECT_EQ(packet.GetBody().position.x, 12.5f);
        EXPECT_EQ(packet.GetBody().position.y, -3.0f);
        entities.insert(packet.GetBody().entityID);
    }
    EXPECT_EQ(entities, (std::set<std::uint32_t>{3, 4}));
    // An object that is not a local entity sent nothing.
    EXPECT_TRUE(receiver.Receive(100).empty());
}

TEST_F(ClientComponentTest, DestructionReleasesTheSocketAndTheStartUp)
{
    const int references = Platform::SocketStartupReferences();
    // Counts the open descriptors of this process, so a socket that is not closed shows up as a
    // higher number at the end.
    const int descriptors = CountOpenDescriptors(getpid());
    CapturedOutput out;
    // Each round destroys its component at the closing brace. Leaking one descriptor per round
    // would leave a thousand open, or exhaust a common limit of 1024 on the way.
    for (int index = 0; index < 1000; ++index)
    {
        NetworkingComponentClient component;
        ASSERT_TRUE(component.Init(0, NetworkProtocol::UDP));
        ASSERT_TRUE(component.Setup("127.0.0.1", 15000));
    }
    out.End();
    EXPECT_EQ(Platform::SocketStartupReferences(), references);
    EXPECT_EQ(CountOpenDescriptors(getpid()), descriptors);
}

TEST_F(ClientComponentTest, TcpSendIsNotImplementedAndCountsNothing)
{
    NetworkingComponentServer server;
    ASSERT_TRUE(server.Init(NetworkProtocol::TCP));
    CapturedOutput serverOut;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number
    // then has to be read back from the socket.
    ASSERT_TRUE(server.Setup("127.0.0.1", 0));
    serverOut.End();
    Platform::SocketAddress bound{};
    ASSERT_TRUE(Platform::SocketLocalAddress(server.GetSocket(), &bound));
    const std::string port = PortText(bound);

    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(8, NetworkProtocol::TCP));
    CapturedOutput setupOut;
    ASSERT_TRUE(component.Setup("127.0.0.1", std::stoi(port)));
    EXPECT_EQ(setupOut.End(),
              "NetworkingComponent(): Socket initialized successfully\n"
              "NetworkingComponent(): Target structure successfully initialized with ip address: "
              "[127.0.0.1:" +
                  port +
                  "].\n"
                  "NetworkingComponent(): Connected to the server: [127.0.0.1:" +
                  port + "]\n");

    const std::uint32_t before = NetworkingComponentClient::nextMessageNumber.load();
    Packet packet;
    packet.Init(0, MessageType::Hello, "hello", 0);
    CapturedOutput err(CapturedOutput::Stream::Error);
    EXPECT_FALSE(component.Send(packet));
    EXPECT_EQ(err.End(), "NetworkingComponent(): This function is not implemented: \n");
    EXPECT_EQ(NetworkingComponentClient::nextMessageNumber.load(), before);
    // The id is stamped before the transport is looked at, so it is present even though the send
    // was refused.
    EXPECT_EQ(packet.GetHeader().clientID, 8u);

    // The server accepted the connection and dropped it: the stream ends.
    char byte = 0;
    Platform::SocketSetReceiveTimeout(component.GetSocket(), kTimeout);
    // A result of 0 is the end of a TCP stream. A timeout would give another result, so a server
    // that kept the connection open would fail here.
    EXPECT_EQ(Platform::SocketReceiveFrom(component.GetSocket(), &byte, 1, nullptr), 0);
}

TEST_F(ClientComponentTest, ARefusedConnectionIsReportedAndReleased)
{
    // A port that was just free: nothing listens there.
    Platform::SocketAddress closed{};
    {
        UdpTestSocket probe;
        closed = probe.LocalAddress();
    }
    const std::string port = PortText(closed);
    // Taken before the component exists, unlike in the address test, so the count must be back to
    // the same value while the component is still alive.
    const int references = Platform::SocketStartupReferences();

    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(8, NetworkProtocol::TCP));
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    EXPECT_FALSE(component.Setup("127.0.0.1", std::stoi(port)));
    out.End();
    // 111 is ECONNREFUSED on Linux.
    EXPECT_EQ(err.End(), "NetworkingComponent(): Cannot connect to the server: [127.0.0.1:" + port +
                             "] - Error code: 111\n");
    EXPECT_EQ(component.GetSocket(), Platform::kNoSocket);
    EXPECT_EQ(Platform::SocketStartupReferences(), references);
}

TEST_F(ClientComponentTest, ReceivingInTheServerBuildEndsAtOnceAndStops)
{
    NetworkingComponentClient component;
    ASSERT_TRUE(component.Init(3, NetworkProtocol::UDP));
    CapturedOutput out;
    ASSERT_TRUE(component.Setup("127.0.0.1", 15000));
    // Succeeds here too, although with the server's settings the receiving ends at once.
    EXPECT_TRUE(component.StartReceiving());
    const std::string output = out.End();
    EXPECT_NE(output.find("NetworkingComponent(): Waiting a message...\n"), std::string::npos);
    // Stopping has to work after the receiving has already ended by itself, and a second time with
    // nothing left to stop.
    component.StopReceiving();
    component.StopReceiving();
}

TEST_F(ServerComponentTest, TcpModeBindsListensAcceptsAndDrops)
{
    NetworkingComponentServer server;
    ASSERT_TRUE(server.Init(NetworkProtocol::TCP));
    EXPECT_FALSE(server.Init(NetworkProtocol::TCP));
    CapturedOutput out;
    ASSERT_TRUE(server.Setup("127.0.0.1", 0));
    // The log shows the requested port 0, not the one the system chose. All five lines must be out
    // by the time Setup returns, since the capture ends right after it.
    EXPECT_EQ(out.End(), "NetworkingComponent(): Socket initialized successfully\n"
                         "NetworkingComponent(): Successfully bound on port: 0\n"
                         "NetworkingComponent(): Listen successfully.\n"
                         "NetworkingComponent(): Waiting a client...\n"
                         "NetworkingComponent(): Waiting a message...\n");
    Platform::SocketAddress bound{};
    ASSERT_TRUE(Platform::SocketLocalAddress(server.GetSocket(), &bound));
    EXPECT_EQ(bound.address, LoopbackAddress(0).address);

    // More than one round shows that the server goes back to accepting after it has dropped a
    // client.
    for (int connection = 0; connection < 3; ++connection)
    {
        Platform::SocketHandle stream = Platform::SocketOpen(Platform::SocketKind::Stream);
        ASSERT_NE(stream, Platform::kNoSocket);
        ASSERT_TRUE(Platform::SocketConnect(stream, bound));
        char byte = 0;
        Platform::SocketSetReceiveTimeout(stream, kTimeout);
        EXPECT_EQ(Platform::SocketReceiveFrom(stream, &byte, 1, nullptr), 0);
        Platform::SocketClose(stream);
    }
}

TEST_F(ServerComponentTest, UdpModeBindsTheGivenAddressServesAndStops)
{
    // Both counts are read outside the loop, so they must be level again after three complete
    // servers and clients.
    const int references = Platform::SocketStartupReferences();
    const int descriptors = CountOpenDescriptors(getpid());
    for (int run = 0; run < 3; ++run)
    {
        NetworkingComponentServer server;
        ASSERT_TRUE(server.Init(NetworkProtocol::UDP));
        CapturedOutput out;
        ASSERT_TRUE(server.Setup("127.0.0.1", 0));
        Platform::SocketAddress bound{};
        ASSERT_TRUE(Platform::SocketLocalAddress(server.GetSocket(), &bound));
        EXPECT_EQ(bound.address, LoopbackAddress(0).address);

        // Another loopback address of this machine does not reach it.
        UdpTestSocket client;
        Platform::SocketAddress elsewhere = bound;
        // Same port, other loopback address. If the server were bound to any address, this hello
        // from 40 would be served first and the playerUUID check for 41 below would fail.
        elsewhere.address = LoopbackAddress(0, "127.0.0.2").address;
        ASSERT_TRUE(
            client.SendPacket(MakeSentPacket(40, MessageType::Hello, "hello", 1), elsewhere));
        ASSERT_TRUE(client.SendPacket(MakeSentPacket(41, MessageType::Hello, "hello", 2), bound));
        Packet relayed;
        Packet welcome;
        // One hello brings the new client two packets in a fixed order: the relayed one, then the
        // Welcome.
        ASSERT_TRUE(client.ReceivePacket(relayed, kTimeout));
        ASSERT_TRUE(client.ReceivePacket(welcome, kTimeout));
        // The threads stop before the capture ends, so no line can arrive late and be missed.
        server.StopThreads();
        const std::string output = out.End();
        EXPECT_EQ(relayed.GetBody().playerUUID, 41u);
        EXPECT_EQ(welcome.GetHeader().messageType, MessageType::Welcome);
        EXPECT_EQ(welcome.GetBody().entityID, relayed.GetBody().entityID);
        // The first and last match coincide when the line occurs at most once; a second accepted
        // client would pull them apart.
        EXPECT_EQ(output.find("Client connected."), output.rfind("Client connected."));
    }
    EXPECT_EQ(Platform::SocketStartupReferences(), references);
    EXPECT_EQ(CountOpenDescriptors(getpid()), descriptors);
}

TEST_F(ServerComponentTest, StopsWhileDatagramsKeepArriving)
{
    // Held by pointer so that the test chooses the moment of destruction while the client and the
    // address live on.
    NetworkingComponentServer* server = new NetworkingComponentServer();
    ASSERT_TRUE(server->Init(NetworkProtocol::UDP));
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::Stream::Error);
    ASSERT_TRUE(server->Setup("127.0.0.1", 0));
    Platform::SocketAddress bound{};
    ASSERT_TRUE(Platform::SocketLocalAddress(server->GetSocket(), &bound));
    UdpTestSocket client;
    const Packet unknown = MakeSentPacket(9, static_cast<MessageType>(4), "x", 1);
    // The flood gives the receive loop a backlog to work through. Single sends are not checked, as
    // some may be dropped without harm to the test.
    for (int index = 0; index < 200; ++index)
    {
        client.SendPacket(unknown, bound);
    }
    // The destructor must end the receiving without first waiting for the traffic to fall silent.
    delete server;
    out.End();
    err.End();

    // The thread has ended and the socket is closed: the address is free.
    const Platform::SocketHandle again = Platform::SocketOpen(Platform::SocketKind::Datagram);
    // The bind would fail with an address in use if the old socket were still open.
    EXPECT_TRUE(Platform::SocketBind(again, bound));
    Platform::SocketClose(again);
}
