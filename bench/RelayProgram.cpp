/*
 * Starts a relay process and decides from its console output whether it is ready. Start picks a
 * free loopback port, launches the program with it and polls the output file for the waiting line,
 * trying again with another port when the program ends or stays silent. Port, address and process
 * keep the values of the last attempt, so they describe a running relay only after Start returned
 * true.
 */
#include "RelayProgram.h"

#include "RelayFloorLines.h"
#include "UdpTestSocket.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
// Has to match what the Server prints, to the letter; the newline makes sure that the line was
// written whole.
const std::string kServerWaiting = "NetworkingComponent(): Waiting a message...\n";
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr int kPortAttempts = 5;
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
        port = FreeLoopbackPort();
        address = LoopbackAddress(port);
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
        // A program that cannot be launched is not tried again, since another port would not help.
        if (!process.Start(program, arguments, {{"XDG_DATA_HOME", folder.Path()}}, out, err))
        {
            problem = "could not start " + program;
            return false;
        }
        // Each attempt gets its own ten seconds, so five silent attempts take about 50 s.
        const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
        while (process.IsRunning() && ReadWholeFile(out).find(waiting) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Both conditions are looked at again, because the loop also ends on the deadline, and a
        // program may print the line and then end.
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

// Reads the file anew at each call. When it cannot be opened, getline leaves the line empty, which
// callers take as no error.
std::string RelayProgram::FirstErrorLine() const
{
    std::ifstream file(folder.Path() + "/console.err");
    std::string line;
    std::getline(file, line);
    return line;
}
