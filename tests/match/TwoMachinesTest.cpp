// Two machines for real: two network namespaces of this machine joined by a
// veth pair the test makes (as root) and removes, even when a check fails.
// The Server runs in one, bound to its address there; two ArenaClients in the
// other greet it by address and by a name from that namespace's hosts file,
// their windows on a private Xvfb. A datagram forged from a third address is
// sent by this same program, started again inside the clients' namespace.
// Nothing leaves the machine: the namespaces' only link is the pair, and
// their resolver points at their own loopback.
#include "DesktopTools.h"
#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "ProgramPaths.h"
#include "RunningClient.h"
#include "RunningServer.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "TextSearch.h"
#include "UdpTestSocket.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kTimeout = 20000;
const std::string kRejected =
    "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it names.";
std::string selfPath;

std::string IpTool()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    {
        if (access(path, X_OK) == 0)
        {
            return path;
        }
    }
    return "";
}

// The pair of namespaces and the link between them; gone with the object.
class NetworkNamespaces
{
public:
    NetworkNamespaces()
        : suffix(std::to_string(getpid())), serverSide("zf-srv-" + suffix),
          clientSide("zf-cli-" + suffix), clientLink("zfc" + suffix),
          subnet("10.251." + std::to_string(getpid() % 250) + "."), ip(IpTool()),
          logs(folder.Path() + "/ip.log")
    {
    }

    ~NetworkNamespaces()
    {
        // Deleting a namespace deletes the veth end inside it, and so the pair.
        Run({"netns", "del", serverSide});
        Run({"netns", "del", clientSide});
        std::error_code ignored;
        std::filesystem::remove_all("/etc/netns/" + clientSide, ignored);
    }

    // Empty when made; otherwise why not.
    std::string Make()
    {
        if (geteuid() != 0)
        {
            return "network namespaces need root; this test runs as user " +
                   std::to_string(geteuid());
        }
        if (ip.empty())
        {
            return "the ip tool (iproute2) is not installed";
        }
        if (!Run({"netns", "add", serverSide}))
        {
            return "'ip netns add' failed here (a container without CAP_SYS_ADMIN?): " +
                   ReadWholeFile(logs);
        }
        const std::string serverLink = "zfs" + suffix;
        const bool made =
            Run({"netns", "add", clientSide}) &&
            Run({"link", "add", serverLink, "type", "veth", "peer", "name", clientLink}) &&
            Run({"link", "set", serverLink, "netns", serverSide}) &&
            Run({"link", "set", clientLink, "netns", clientSide}) &&
            Run({"-n", serverSide, "link", "set", "lo", "up"}) &&
            Run({"-n", clientSide, "link", "set", "lo", "up"}) &&
            // With their broadcast address, as a LAN's are: games are
            // looked for there.
            Run({"-n", serverSide, "addr", "add", ServerAddress() + "/24", "brd", "+", "dev",
                 serverLink}) &&
            Run({"-n", clientSide, "addr", "add", ClientAddress() + "/24", "brd", "+", "dev",
                 clientLink}) &&
            Run({"-n", clientSide, "addr", "add", ThirdAddress() + "/24", "brd", "+", "dev",
                 clientLink}) &&
            Run({"-n", serverSide, "link", "set", serverLink, "up"}) &&
            Run({"-n", clientSide, "link", "set", clientLink, "up"});
        if (!made)
        {
            return "the namespaces could not be joined: " + ReadWholeFile(logs);
        }
        // Seen by programs started with 'ip netns exec' in place of the
        // machine's own files.
        std::filesystem::create_directories("/etc/netns/" + clientSide);
        std::ofstream("/etc/netns/" + clientSide + "/hosts")
            << "127.0.0.1 localhost\n"
            << ServerAddress() << " zentrofa-server\n";
        std::ofstream("/etc/netns/" + clientSide + "/resolv.conf") << "nameserver 127.0.0.1\n";
        return "";
    }

    std::string ServerAddress() const { return subnet + "1"; }
    std::string ClientAddress() const { return subnet + "2"; }
    std::string ThirdAddress() const { return subnet + "3"; }
    // Of the server's subnet, for addresses a test adds to the clients' link.
    std::string AddressEndingIn(int last) const { return subnet + std::to_string(last); }

    // The command that runs a program inside one of the namespaces.
    std::vector<std::string> Launcher(const std::string& space) const
    {
        return {ip, "netns", "exec", space};
    }

    // A program started inside one of the namespaces.
    bool Start(TestProcess& process, const std::string& space, const std::string& program,
               const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& output)
    {
        std::vector<std::string> all = {"netns", "exec", space, program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return process.Start(ip, all, environment, output + ".out", output + ".err");
    }

    // The ip tool with the arguments; false when it failed.
    bool Run(const std::vector<std::string>& arguments)
    {
        TestProcess process;
        return process.Start(ip, arguments, {}, logs + ".out", logs) &&
               process.WaitForExit(kTimeout) == 0;
    }

    const std::string suffix;
    const std::string serverSide;
    const std::string clientSide;
    // The clients' end of the pair.
    const std::string clientLink;

private:
    TempDirectory folder;
    const std::string subnet;
    const std::string ip;
    const std::string logs;
};

// The helper mode: one datagram from a file, sent from a given address.
int SendDatagram(const char* file, const char* from, const char* to, const char* port)
{
    std::ifstream input(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(input)),
                                  std::istreambuf_iterator<char>());
    if (Platform::SocketStartup() != 0)
    {
        return 1;
    }
    const Platform::SocketHandle socket = Platform::SocketOpen(Platform::SocketKind::Datagram);
    Platform::SocketAddress source = LoopbackAddress(0, from);
    const Platform::SocketAddress target =
        LoopbackAddress(static_cast<std::uint16_t>(std::atoi(port)), to);
    const bool sent = socket != Platform::kNoSocket && Platform::SocketBind(socket, source) &&
                      Platform::SocketSendTo(socket, bytes.data(), static_cast<int>(bytes.size()),
                                             target) == static_cast<int>(bytes.size());
    Platform::SocketClose(socket);
    Platform::SocketCleanup();
    return sent ? 0 : 1;
}

// The helper mode: a player that greets the Server on this machine's
// loopback and stays, its socket open, for the given seconds.
int GreetAndStay(const char* port, const char* id, const char* seconds)
{
    if (Platform::SocketStartup() != 0)
    {
        return 1;
    }
    int result = 1;
    {
        UdpTestSocket player;
        if (GreetServer(player, LoopbackAddress(static_cast<std::uint16_t>(std::atoi(port))),
                        std::strtoull(id, nullptr, 10)) != 0)
        {
            std::cout << "welcomed" << std::endl;
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(seconds)));
            result = 0;
        }
    }
    Platform::SocketCleanup();
    return result;
}

// The client id that greeted with the name, from the server's log dump.
std::uint64_t ClientIDNamed(const std::string& log, const std::string& name)
{
    const std::size_t message = log.find("Message: " + name + "\n");
    const std::string marker = "From clientID: ";
    const std::size_t id =
        message == std::string::npos ? std::string::npos : log.rfind(marker, message);
    return id == std::string::npos ? 0 : std::stoull(log.substr(id + marker.size()));
}
} // namespace

// The two machines, an X server one window wide, and the Server started on
// the server's machine, bound to its address.
class TwoMachinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string problem = spaces.Make();
        if (!problem.empty())
        {
            GTEST_SKIP() << "Skipped: " << problem;
        }
        // One window's width: a wider screen keeps windows opened from inside
        // a namespace from ever being mapped (seen with SFML 2.5 on Xvfb 21).
        display.emplace(1920, 1080);
        ASSERT_TRUE(display->IsReady());
        ASSERT_TRUE(spaces.Start(server, spaces.serverSide, ProgramPaths::Server(),
                                 {"--bind", spaces.ServerAddress()},
                                 {{"XDG_DATA_HOME", serverData}}, serverData));
        ASSERT_TRUE(WaitUntilFileContains(serverData + ".out",
                                          "NetworkingComponent(): Waiting a message...", kTimeout))
            << ReadWholeFile(serverData + ".err");
    }

    // Stopped in the reverse order: the server, its folder, the X server,
    // then the namespaces.
    NetworkNamespaces spaces;
    std::optional<XvfbDisplay> display;
    TempDirectory folder;
    const std::string serverData = folder.Path() + "/server";
    TestProcess server;
};

TEST_F(TwoMachinesTest, ClientsInOneNamespacePlayThroughAServerInAnother)
{
    // A name that does not resolve, asked of nothing but the namespace's own
    // hosts file and loopback.
    const std::vector<std::string> clientSide = spaces.Launcher(spaces.clientSide);
    RunningClient lost("lost");
    ASSERT_TRUE(lost.Start({"--server", "nowhere-to-be-found:15000"}, clientSide));
    EXPECT_EQ(lost.WaitForExit(kTimeout), 2);
    EXPECT_EQ(lost.Err(),
              "ArenaClient: no IPv4 address found for the host in 'nowhere-to-be-found:15000' "
              "(see --help)\n");

    RunningClient ana("Ana");
    RunningClient bo("Bo");
    ASSERT_TRUE(
        ana.Start({"--server", spaces.ServerAddress() + ":15000", "--name", "Ana"}, clientSide));
    // One window at a time: two opened at once from inside a namespace have
    // been seen to leave one of them never mapped.
    EXPECT_TRUE(ana.WaitForLog(RunningClient::kConnectedLogLine)) << ana.Err();
    // By name, and on the default port.
    ASSERT_TRUE(bo.Start({"--server", "zentrofa-server", "--name", "Bo"}, clientSide));
    const std::string serverLog =
        serverData + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs";
    for (const RunningClient* client : {&ana, &bo})
    {
        EXPECT_TRUE(client->WaitForLog(RunningClient::kConnectedLogLine))
            << client->Name() << ": " << client->Err();
    }
    // Each learns the other's greeting, name and all, and its reports.
    EXPECT_TRUE(ana.WaitForLog("Message: Bo\n"));
    EXPECT_TRUE(bo.WaitForLog("Message: Ana\n"));
    for (const RunningClient* client : {&ana, &bo})
    {
        EXPECT_TRUE(client->WaitForLog("NetworkingComponentServer(): Player position received. \n"))
            << client->Name();
    }
    EXPECT_EQ(CountOf(ReadWholeFile(serverData + ".out"),
                      "NetworkingComponentServer(): Client connected.\n"),
              2);

    // What the screen shows: the window on top, with the other player's red
    // avatar; kept for a person to look at.
    sf::Image screen;
    DesktopTools::ColorSpot red;
    const bool seesOther = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureScreen(screen) &&
                   (red = DesktopTools::FindColor(screen, sf::Color::Red)).count > 0;
        },
        kTimeout);
    const std::string path = "two-machines-screen.png";
    EXPECT_TRUE(screen.saveToFile(path));
    std::cout << "Screenshot: " << std::filesystem::absolute(path).string() << std::endl;
    EXPECT_TRUE(seesOther) << "the other player's red avatar";

    // Ana's id on a report from the third address: turned away.
    const std::uint64_t anaID = ClientIDNamed(ReadWholeFile(serverLog), "Ana");
    ASSERT_NE(anaID, 0u);
    const Packet forged = MakeSentPacket(anaID, MessageType::PlayerPosition,
                                         "Player position update", 1000, 1, anaID, 500.0f, 500.0f);
    const std::string forgedFile = folder.Path() + "/forged.bin";
    std::ofstream(forgedFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(forged.Bytes()), Packet::kWireSize);
    TestProcess forger;
    ASSERT_TRUE(spaces.Start(
        forger, spaces.clientSide, selfPath,
        {"--send-datagram", forgedFile, spaces.ThirdAddress(), spaces.ServerAddress(), "15000"}, {},
        folder.Path() + "/forger"));
    EXPECT_EQ(forger.WaitForExit(kTimeout), 0) << ReadWholeFile(folder.Path() + "/forger.err");
    EXPECT_TRUE(WaitUntilFileContains(serverData + ".out", kRejected, kTimeout))
        << ReadWholeFile(serverData + ".out").substr(0, 4000);

    std::cout << "Server saw:\n" << ReadWholeFile(serverData + ".out") << std::endl;
    for (RunningClient* client : {&ana, &bo})
    {
        EXPECT_TRUE(client->IsRunning()) << client->Name();
        EXPECT_EQ(client->Stop(), "");
    }
    server.Stop();
}

// A player whose address changes (Wi-Fi to mobile): Ana, quiet, so that her
// reports leave from her long-lived socket with her session token, greets
// from one address of the clients' machine; then her machine reaches the
// server from another address and the first one is removed. Bo plays on the
// server's machine and keeps hearing her; she keeps hearing him at her new
// address, without greeting again.
TEST_F(TwoMachinesTest, APlayerWhoseAddressMovesIsFollowedAndKeepsPlaying)
{
    const std::string serverAt = spaces.ServerAddress() + ":15000";
    RunningClient ana("Ana");
    RunningClient bo("Bo");
    ASSERT_TRUE(ana.Start({"--server", serverAt, "--quiet", "--name", "Ana"},
                          spaces.Launcher(spaces.clientSide)));
    // One window at a time, as above.
    ASSERT_TRUE(ana.WaitForLog(RunningClient::kConnectedLogLine)) << ana.Err();
    ASSERT_TRUE(
        bo.Start({"--server", serverAt, "--name", "Bo"}, spaces.Launcher(spaces.serverSide)));
    ASSERT_TRUE(bo.WaitForLog(RunningClient::kConnectedLogLine)) << bo.Err();

    const std::string serverLog =
        serverData + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs";
    ASSERT_TRUE(
        WaitUntil([&] { return ClientIDNamed(ReadWholeFile(serverLog), "Ana") != 0; }, kTimeout));
    const std::string fromAna =
        "From clientID: " + std::to_string(ClientIDNamed(ReadWholeFile(serverLog), "Ana")) + "\n";
    const std::string received = "NetworkingComponentServer(): Player position received. \n";
    const auto heard = [&](int boHeardAna, int anaHeardBo)
    {
        return WaitUntil(
            [&] {
                return CountOf(bo.Log(), fromAna) >= boHeardAna &&
                       CountOf(ana.Log(), received) >= anaHeardBo;
            },
            3 * kTimeout);
    };
    ASSERT_TRUE(heard(2, 2)) << "before the move";
    const int boBefore = CountOf(bo.Log(), fromAna);
    const int anaBefore = CountOf(ana.Log(), received);

    // The new address reaches the server; the old one is gone, so nothing
    // sent there reaches Ana any more.
    const std::string moved = spaces.AddressEndingIn(4);
    ASSERT_TRUE(spaces.Run(
        {"-n", spaces.clientSide, "addr", "add", moved + "/32", "dev", spaces.clientLink}));
    ASSERT_TRUE(
        spaces.Run({"-n", spaces.clientSide, "route", "replace", spaces.ServerAddress() + "/32",
                    "dev", spaces.clientLink, "src", moved}));
    ASSERT_TRUE(spaces.Run({"-n", spaces.clientSide, "addr", "del", spaces.ClientAddress() + "/24",
                            "dev", spaces.clientLink}));
    EXPECT_TRUE(heard(boBefore + 3, anaBefore + 3))
        << "after the move: Bo heard " << CountOf(bo.Log(), fromAna) - boBefore
        << " more datagram(s) of Ana, Ana " << CountOf(ana.Log(), received) - anaBefore
        << " more report(s)";

    const std::string out = ReadWholeFile(serverData + ".out");
    EXPECT_EQ(CountOf(out, "NetworkingComponentServer(): Client moved.\n"), 1);
    EXPECT_EQ(CountOf(out, "NetworkingComponentServer(): Client connected.\n"), 2)
        << "Ana had to greet again";
    for (const std::string& line :
         {kRejected, std::string("NetworkingComponentServer(): Client unreachable."),
          std::string("NetworkingComponentServer(): Client disconnected."),
          std::string("NetworkingComponentServer(): Client timed out.")})
    {
        EXPECT_EQ(CountOf(out, line), 0) << line;
    }
    std::cout << "[ figures  ] before the move Bo had " << boBefore << " datagram(s) of Ana, Ana "
              << anaBefore << " report(s); after it " << CountOf(bo.Log(), fromAna) - boBefore
              << " and " << CountOf(ana.Log(), received) - anaBefore << " more" << std::endl;
    for (RunningClient* client : {&ana, &bo})
    {
        EXPECT_TRUE(client->IsRunning()) << client->Name();
        EXPECT_EQ(client->Stop(), "");
    }
    server.Stop();
}

// The connection menu looks for games when asked (F5), across the pair:
// a row for the Server open to every interface, a click fills its address
// and port, a second one joins it. What the menu played with is saved, and a
// plain start after it joins the same Server.
TEST_F(TwoMachinesTest, TheMenuFindsAGameAndRemembersIt)
{
    TestProcess harbour;
    const std::string harbourData = folder.Path() + "/harbour";
    ASSERT_TRUE(spaces.Start(harbour, spaces.serverSide, ProgramPaths::Server(),
                             {"--bind", "0.0.0.0", "--port", "15002", "--title", "Harbour"},
                             {{"XDG_DATA_HOME", harbourData}}, harbourData));
    ASSERT_TRUE(WaitUntilFileContains(harbourData + ".out",
                                      "NetworkingComponent(): Waiting a message...", kTimeout));
    const std::vector<std::string> clientSide = spaces.Launcher(spaces.clientSide);
    RunningClient ana("Ana");
    ASSERT_TRUE(ana.Start({"--menu", "--name", "Ana"}, clientSide));
    ASSERT_TRUE(ana.PlaceWindow(0)) << ana.Err();
    ASSERT_TRUE(DesktopTools::Focus(ana.Window()));
    ASSERT_TRUE(DesktopTools::Key("F5"));

    // The row of the game found, grey under the button.
    const sf::Color rowGrey(60, 60, 60);
    sf::Image screen;
    const bool found = WaitUntil(
        [&]
        {
            return DesktopTools::CaptureWindow(ana.Window(), screen) &&
                   DesktopTools::FindColor(screen, rowGrey).count > 1000;
        },
        kTimeout);
    const std::string path = "menu-found-games.png";
    EXPECT_TRUE(screen.saveToFile(path));
    std::cout << "Screenshot: " << std::filesystem::absolute(path).string() << std::endl;
    ASSERT_TRUE(found) << "a row for Harbour";
    EXPECT_EQ(CountOf(ReadWholeFile(serverData + ".out"), "Message of size"), 0)
        << "the Server bound to its unicast address heard the broadcast";

    // Two clicks on the row: the first fills the boxes, the second joins.
    ASSERT_TRUE(DesktopTools::PointAt(ana.Window(), 300, 526));
    ASSERT_TRUE(DesktopTools::Xdotool("click --repeat 2 --delay 150 1"));
    EXPECT_TRUE(WaitUntilFileContains(harbourData + ".out",
                                      "NetworkingComponentServer(): Client connected.", kTimeout));
    EXPECT_TRUE(ana.WaitForLog(RunningClient::kConnectedLogLine)) << ana.Err();
    const std::string saved = ana.ConfigFolder() + "/zentrofa/client.conf";
    EXPECT_EQ(ReadWholeFile(saved),
              "# Zentrofa's settings, written by the connection menu when it plays.\n"
              "# An option given on the command line wins over its line here.\n"
              "name = Ana\n"
              "server = " +
                  spaces.ServerAddress() +
                  "\n"
                  "port = 15002\n"
                  "keys = letters\n");
    std::cout << "The settings file as the menu wrote it:\n" << ReadWholeFile(saved) << std::flush;
    EXPECT_EQ(ana.Stop(), "");

    // A plain start with those settings: the same Server, the same name.
    RunningClient again("Ana again");
    again.ShareConfigFolder(ana.ConfigFolder());
    ASSERT_TRUE(again.Start({}, clientSide));
    EXPECT_TRUE(again.WaitForLog(RunningClient::kConnectedLogLine)) << again.Err();
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return CountOf(ReadWholeFile(harbourData + ".out"),
                           "NetworkingComponentServer(): Client connected.") == 2;
        },
        kTimeout));
    EXPECT_NE(ReadWholeFile(harbourData + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs")
                  .find("Message: Ana\n"),
              std::string::npos);
    EXPECT_EQ(again.Stop(), "");
    harbour.Stop();
    server.Stop();
}

// Looking for games on a LAN: a Server open to every interface, with two
// players, in one namespace; ArenaClient --list in the other finds it by
// broadcast, and not a Server bound to its one unicast address, which does
// not hear broadcasts. Every broadcast stays on the pair of namespaces.
TEST(LanDiscoveryTest, ListFindsTheServerOfAnotherMachineByBroadcast)
{
    NetworkNamespaces spaces;
    const std::string problem = spaces.Make();
    if (!problem.empty())
    {
        GTEST_SKIP() << "Skipped: " << problem;
    }
    TempDirectory folder;
    const auto list = [&](const std::string& wait, std::string& out, std::string& err)
    {
        TestProcess client;
        const std::string files = folder.Path() + "/list";
        if (!spaces.Start(client, spaces.clientSide, ProgramPaths::ArenaClient(),
                          {"--list", "--list-wait", wait},
                          {{"DISPLAY", ""},
                           {"XDG_DATA_HOME", folder.Path()},
                           {"XDG_CONFIG_HOME", folder.Path()}},
                          files))
        {
            return -1;
        }
        const int code = client.WaitForExit(kTimeout);
        out = ReadWholeFile(files + ".out");
        err = ReadWholeFile(files + ".err");
        return code;
    };

    std::string out;
    std::string err;
    EXPECT_EQ(list("0.3", out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "No games found on this network (UDP ports 15000-15009): is a Server running "
                   "with --bind 0.0.0.0, and does its firewall let UDP in?\n");

    TestProcess harbour;
    TestProcess quay;
    const std::string harbourData = folder.Path() + "/harbour";
    const std::string quayData = folder.Path() + "/quay";
    ASSERT_TRUE(spaces.Start(harbour, spaces.serverSide, ProgramPaths::Server(),
                             {"--bind", "0.0.0.0", "--port", "15003", "--title", "Harbour"},
                             {{"XDG_DATA_HOME", harbourData}}, harbourData));
    ASSERT_TRUE(spaces.Start(quay, spaces.serverSide, ProgramPaths::Server(),
                             {"--bind", spaces.ServerAddress(), "--title", "Quay"},
                             {{"XDG_DATA_HOME", quayData}}, quayData));
    for (const std::string& data : {harbourData, quayData})
    {
        ASSERT_TRUE(WaitUntilFileContains(data + ".out",
                                          "NetworkingComponent(): Waiting a message...", kTimeout))
            << ReadWholeFile(data + ".err");
    }
    TestProcess players[2];
    for (int index = 0; index < 2; ++index)
    {
        const std::string files = folder.Path() + "/player" + std::to_string(index);
        ASSERT_TRUE(spaces.Start(players[index], spaces.serverSide, selfPath,
                                 {"--greet-and-stay", "15003", std::to_string(501 + index), "30"},
                                 {}, files));
        ASSERT_TRUE(WaitUntilFileContains(files + ".out", "welcomed", kTimeout))
            << ReadWholeFile(files + ".err");
    }

    EXPECT_EQ(list("1", out, err), 0) << err;
    std::cout << "ArenaClient --list printed:\n" << out << std::flush;
    EXPECT_TRUE(std::regex_match(
        out, std::regex("Harbour\t" +
                        std::regex_replace(spaces.ServerAddress(), std::regex("\\."), "\\.") +
                        ":15003\t2/256\t[0-9]+ ms\n")))
        << out;
    // One line, however many requests reached Harbour; bound to one unicast
    // address, Quay heard none of them.
    EXPECT_EQ(CountOf(ReadWholeFile(quayData + ".out"), "Message of size"), 0);

    for (TestProcess& player : players)
    {
        player.Stop();
    }
    harbour.Stop();
    quay.Stop();
}

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--send-datagram") == 0)
    {
        return SendDatagram(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc == 5 && std::strcmp(argv[1], "--greet-and-stay") == 0)
    {
        return GreetAndStay(argv[2], argv[3], argv[4]);
    }
    std::error_code ignored;
    selfPath = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
