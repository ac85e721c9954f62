/*
 * Runs the server program for a test and provides the packet exchanges the tests have with it.
 * Start and StartOn both lead to StartWith, which picks the port, launches the process and polls
 * its console file until the waiting line shows; the port and address it stores are what Greet and
 * Report send to. Stop turns the exit code and the console files into one text, empty when nothing
 * was found. The free functions work on a plain test socket and need no RunningServer object.
 */
#include "RunningServer.h"

#include "Net/SessionToken.h"
#include "ProgramPaths.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

std::uint16_t RunningServer::FreePort()
{
    return FreeLoopbackPort();
}

bool RunningServer::Start(const std::vector<std::string>& extraArguments,
                          const std::map<std::string, std::string>& environment)
{
    return StartWith([&](std::uint16_t) { return extraArguments; }, environment);
}

bool RunningServer::StartWith(
    const std::function<std::vector<std::string>(std::uint16_t port)>& extraFor,
    const std::map<std::string, std::string>& environment)
{
    std::map<std::string, std::string> variables = environment;
    // Set after the caller's variables are copied, so it wins over an entry of theirs; LogPath
    // looks for the log below this folder.
    variables["XDG_DATA_HOME"] = folder.Path();
    // Another program may take the port between the probe and the bind: then
    // the server fails at once, and another port is tried.
    const std::uint16_t chosen = requestedPort;
    // A port asked for through StartOn counts for one start, even one that fails; the next plain
    // Start picks a free port again.
    requestedPort = 0;
    // A chosen port gets a single try, as moving to another would miss the clients waiting on it.
    // Otherwise up to five ports are probed.
    for (int attempt = 0; attempt < (chosen != 0 ? 1 : 5); ++attempt)
    {
        port = chosen != 0 ? chosen : FreePort();
        address = LoopbackAddress(port);
        std::vector<std::string> arguments = {"--port", std::to_string(port)};
        // Asked again on each attempt, because the arguments may name the port and that changes
        // with every new probe.
        const std::vector<std::string> extraArguments = extraFor(port);
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        if (!process.Start(ProgramPaths::Server(), arguments, variables,
                           folder.Path() + "/server.out", folder.Path() + "/server.err"))
        {
            return false;
        }
        // The wait also ends when the process does, so a server that could not bind its port does
        // not use up the full timeout. That is why the process is checked once more below: the
        // wait alone does not tell a server that is up from one that has exited.
        const bool up = WaitUntil(
            [&] { return Out().find(kWaitingLine) != std::string::npos || !process.IsRunning(); },
            kTimeout);
        if (up && process.IsRunning())
        {
            return true;
        }
        process.Stop();
    }
    return false;
}

bool RunningServer::StartOn(std::uint16_t chosenPort,
                            const std::vector<std::string>& extraArguments)
{
    requestedPort = chosenPort;
    return Start(extraArguments);
}

// Each check adds to the same text, so a bad exit code does not hide a sanitizer report. A server
// that ignores the signal for kTimeout is killed with SIGKILL and shows up as exit code 137 (128 +
// 9).
std::string RunningServer::Stop(TestProcess::StopSignal signal)
{
    // A stop request ends the server cleanly: anything else is a fault.
    const int exitCode = process.Stop(kTimeout, signal);
    std::string problems;
    if (exitCode != 0)
    {
        problems += "exit code " + std::to_string(exitCode) + "; ";
    }
    const std::string errors = Err();
    for (const char* mark : {"Sanitizer", "runtime error", "Sending error"})
    {
        if (errors.find(mark) != std::string::npos)
        {
            problems += errors.substr(0, 2000);
            // One excerpt is enough: a report often holds several of the marks, and the same text
            // would be added again for each.
            break;
        }
    }
    // A receive that only timed out, or that only reported a closed port,
    // is not an error of the server's.
    const std::string out = Out();
    // Only a line that begins with "error" counts, the first line or one after a newline; the word
    // in the middle of a line does not.
    if (out.rfind("error", 0) == 0 || out.find("\nerror") != std::string::npos)
    {
        problems += "an \"error\" line on the console";
    }
    return problems;
}

std::string RunningServer::Out() const
{
    return ReadWholeFile(folder.Path() + "/server.out");
}

std::string RunningServer::Err() const
{
    return ReadWholeFile(folder.Path() + "/server.err");
}

std::string RunningServer::Log() const
{
    return ReadWholeFile(LogPath());
}

std::string RunningServer::LogPath() const
{
    return folder.Path() + "/VornWorks/Zentrofa/Server/ThreadsLogs/Thread_0.logs";
}

bool RunningServer::WaitForLine(const std::string& line, int count) const
{
    // The newline is added here, so pass the line without one. A longer line that merely begins
    // with the text is not counted.
    return WaitUntil([&] { return CountOf(Out(), line + "\n") >= count; }, kTimeout);
}

std::uint32_t RunningServer::Greet(UdpTestSocket& socket, std::uint64_t id, std::uint32_t number)
{
    return GreetServer(socket, address, id, number);
}

bool RunningServer::Report(UdpTestSocket& socket, std::uint64_t id, std::uint32_t number,
                           std::uint32_t entityID, float x, float y)
{
    return socket.SendPacket(MakeSentPacket(id, MessageType::PlayerPosition,
                                            "Player position update", number, entityID, id, x, y),
                             address);
}

std::uint32_t GreetServer(UdpTestSocket& socket, const Platform::SocketAddress& server,
                          std::uint64_t id, std::uint32_t number)
{
    // A failed send and a missing Welcome both give 0, so the caller cannot tell them apart.
    if (!socket.SendPacket(MakeSentPacket(id, MessageType::Hello, "hello", number), server))
    {
        return 0;
    }
    Packet welcome;
    if (!ReceiveMatching(socket, welcome,
                         [](const Packet& packet)
                         { return packet.GetHeader().messageType == MessageType::Welcome; }))
    {
        return 0;
    }
    return welcome.GetBody().entityID;
}

std::map<std::string, std::string> SmallSanitizerQuarantine()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    // TestProcess::Start replaces an inherited variable as a whole, so the options already set are
    // copied in front. For example "detect_leaks=1" becomes
    // "detect_leaks=1:quarantine_size_mb=1:thread_local_quarantine_size_kb=64".
    return {{"ASAN_OPTIONS", std::string(options == nullptr ? "" : options) +
                                 ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64"}};
}

bool ReceiveMatching(UdpTestSocket& socket, Packet& packet,
                     const std::function<bool(const Packet&)>& matches, int timeoutMilliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Receives in short turns, so that the deadline is looked at again even when nothing
        // arrives. Each receive writes into the caller's packet, so after a false result it may
        // hold one that did not match.
        if (socket.ReceivePacket(packet, 100) && matches(packet))
        {
            return true;
        }
    }
    return false;
}

std::vector<Packet> ReceiveThrough(UdpTestSocket& socket,
                                   const std::function<bool(const Packet&)>& matches,
                                   int timeoutMilliseconds)
{
    std::vector<Packet> received;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        Packet packet;
        if (!socket.ReceivePacket(packet, 100))
        {
            continue;
        }
        received.push_back(packet);
        if (matches(packet))
        {
            return received;
        }
    }
    // What was collected is dropped here. An empty result therefore means that no packet matched,
    // since a successful one holds at least the matching packet.
    return {};
}

bool IsWelcome(const Packet& packet)
{
    return packet.GetHeader().messageType == MessageType::Welcome;
}

bool IsReportAt(const Packet& packet, std::uint64_t id, float x)
{
    // The position is compared exactly, so x must be the very float that was reported, not one
    // computed another way. The y coordinate is not looked at.
    return packet.GetHeader().messageType == MessageType::PlayerPosition &&
           packet.GetBody().playerUUID == id && packet.GetBody().position.x == x;
}

bool HoldsBytesOf(const Packet& packet, std::uint64_t token)
{
    // The token is searched for in this machine's byte order, at every offset of the packet, so it
    // is found outside its own field too.
    unsigned char bytes[sizeof(token)];
    std::memcpy(bytes, &token, sizeof(token));
    const unsigned char* begin = packet.Bytes();
    const unsigned char* end = begin + Packet::kWireSize;
    return std::search(begin, end, bytes, bytes + sizeof(bytes)) != end;
}

Packet WithSessionToken(Packet packet, std::uint64_t token, bool longLived)
{
    SessionToken section;
    section.value = token;
    section.flags = longLived ? SessionToken::kFromLongLivedSocket : 0;
    EXPECT_TRUE(section.WriteTo(packet));
    // Stamped last: a checksum taken before the section was written would not cover the token. The
    // packet is a copy, so the caller's own stays as it was.
    packet.StampChecksum();
    return packet;
}
