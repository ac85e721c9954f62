#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "TempDirectory.h"
#include "TestProcess.h"
#include "UdpTestSocket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Lines the server writes, as the tests look for them.
inline const std::string kWaitingLine = "NetworkingComponent(): Waiting a message...\n";
inline const std::string kConnectedLine = "NetworkingComponentServer(): Client connected.\n";
inline const std::string kRejectedText =
    "NetworkingComponentServer(): [REJECTED] The sender of the packet is not the client it names.";

// The real Server program on a port of its own, with its own application-data
// folder, and what the tests need to talk to it and to read what it wrote.
class RunningServer
{
public:
    static constexpr int kTimeout = 10000;

    // A port that nothing was bound to a moment ago.
    static std::uint16_t FreePort();

    // Starts the server with --port and the extra arguments, and waits until
    // it receives. False when it did not come up.
    bool Start(const std::vector<std::string>& extraArguments = {},
               const std::map<std::string, std::string>& environment = {});
    // The same with extra arguments that depend on the port picked for it.
    bool StartWith(const std::function<std::vector<std::string>(std::uint16_t port)>& extraFor,
                   const std::map<std::string, std::string>& environment = {});
    // The same on that port, where clients may already be waiting; one try.
    bool StartOn(std::uint16_t chosenPort, const std::vector<std::string>& extraArguments = {});
    // Stops it with the signal and says whether it did not end with code 0, or
    // a sanitizer or an "error" line showed up.
    std::string Stop(TestProcess::StopSignal signal = TestProcess::StopSignal::Terminate);

    std::uint16_t Port() const { return port; }
    const Platform::SocketAddress& Address() const { return address; }
    int Pid() const { return process.Pid(); }
    std::string Out() const;
    std::string Err() const;
    std::string Log() const;
    // The receive thread's log file; the files set aside add ".1", ".2"...
    std::string LogPath() const;
    // Until the console holds the line this many times.
    bool WaitForLine(const std::string& line, int count = 1) const;

    // GreetServer, this server.
    std::uint32_t Greet(UdpTestSocket& socket, std::uint64_t id, std::uint32_t number = 1);
    bool Report(UdpTestSocket& socket, std::uint64_t id, std::uint32_t number,
                std::uint32_t entityID, float x, float y = 0.0f);

private:
    TempDirectory folder;
    TestProcess process;
    std::uint16_t port = 0;
    // Taken by the next Start; 0 for a free port of its choosing.
    std::uint16_t requestedPort = 0;
    Platform::SocketAddress address{};
};

// Environment for a server whose memory is measured: the address sanitizer
// holds up to 256 MB of freed blocks back on purpose, which would hide the
// server's own memory, so it is told to keep little. Other builds ignore it.
std::map<std::string, std::string> SmallSanitizerQuarantine();

// A Hello from the socket to a server at that address, one this test did not
// necessarily start; the Welcome's entity id, 0 when none came. Packets about
// others that arrive first are skipped.
std::uint32_t GreetServer(UdpTestSocket& socket, const Platform::SocketAddress& server,
                          std::uint64_t id, std::uint32_t number = 1);
// Receives until a packet matches, skipping the others; false after the
// timeout.
bool ReceiveMatching(UdpTestSocket& socket, Packet& packet,
                     const std::function<bool(const Packet&)>& matches,
                     int timeoutMilliseconds = RunningServer::kTimeout);
// Every packet until one matches, that one included; empty after the timeout.
std::vector<Packet> ReceiveThrough(UdpTestSocket& socket,
                                   const std::function<bool(const Packet&)>& matches,
                                   int timeoutMilliseconds = RunningServer::kTimeout);
// A Welcome, to anyone.
bool IsWelcome(const Packet& packet);
// A report of the given position, as the server relays it.
bool IsReportAt(const Packet& packet, std::uint64_t id, float x);
// The session token's eight bytes anywhere in the datagram: what no copy the
// server sends on may hold.
bool HoldsBytesOf(const Packet& packet, std::uint64_t token);
// A datagram as our client sends it once welcomed: the token added to its
// record (from the long-lived socket unless said otherwise), then stamped.
Packet WithSessionToken(Packet packet, std::uint64_t token, bool longLived = true);
