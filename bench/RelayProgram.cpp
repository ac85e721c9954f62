#include "RelayProgram.h"

#include "RelayFloorLines.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
const std::string kServerWaiting = "NetworkingComponent(): Waiting a message...\n";
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr int kPortAttempts = 5;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

Platform::SocketAddress Loopback(std::uint16_t port)
{
    Platform::SocketAddress address{};
    address.family = Platform::kAddressFamilyIPv4;
    address.port = Platform::HostToNetwork16(port);
    Platform::AddressTextToIPv4("127.0.0.1", &address.address);
    return address;
}

// A port nothing was bound to a moment ago; 0 when the system gave none.
std::uint16_t FreePort()
{
    Platform::SocketStartup();
    const Platform::SocketHandle probe = Platform::SocketOpen(Platform::SocketKind::Datagram);
    Platform::SocketAddress bound{};
    std::uint16_t port = 0;
    if (probe != Platform::kNoSocket && Platform::SocketBind(probe, Loopback(0)) &&
        Platform::SocketLocalAddress(probe, &bound))
    {
        port = Platform::NetworkToHost16(bound.port);
    }
    Platform::SocketClose(probe);
    Platform::SocketCleanup();
    return port;
}
} // namespace

bool RelayProgram::Start(RelayKind kind, const std::string& serverPath,
                         const std::vector<std::string>& serverArguments, std::string& problem)
{
    if (folder.Path().empty())
    {
        problem = "no scratch folder could be made";
        return false;
    }
    const std::string out = folder.Path() + "/console.out";
    const std::string err = folder.Path() + "/console.err";
    const bool isServer = kind == RelayKind::Server;
    const std::string waiting =
        isServer ? kServerWaiting : std::string(RelayFloorLines::kWaiting) + "\n";
    // Another program may take the port between the probe and the bind: the
    // relay then ends at once, and another port is tried.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt)
    {
        port = FreePort();
        address = Loopback(port);
        std::vector<std::string> arguments;
        if (!isServer)
        {
            arguments = {"--floor-relay", kind == RelayKind::PlainFloor ? "plain" : "batched"};
        }
        arguments.push_back("--port");
        arguments.push_back(std::to_string(port));
        if (isServer)
        {
            arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
        }
        // A floor is this very program, started again.
        const std::string program = isServer ? serverPath : "/proc/self/exe";
        if (!process.Start(program, arguments, {{"XDG_DATA_HOME", folder.Path()}}, out, err))
        {
            problem = "could not start " + program;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (process.IsRunning() && ReadWholeFile(out).find(waiting) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (process.IsRunning() && ReadWholeFile(out).find(waiting) != std::string::npos)
        {
            return true;
        }
        process.Stop();
    }
    problem = "the relay did not come up" +
              (FirstErrorLine().empty() ? std::string() : ": " + FirstErrorLine());
    return false;
}

std::string RelayProgram::FirstErrorLine() const
{
    std::ifstream file(folder.Path() + "/console.err");
    std::string line;
    std::getline(file, line);
    return line;
}
