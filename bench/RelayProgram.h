#pragma once

#include "Platform/PlatformSocket.h"
#include "RelayKind.h"
#include "TempDirectory.h"
#include "TestProcess.h"

#include <cstdint>
#include <string>
#include <vector>

// One relay under load for one step: the Server or a bare relay, started on a
// loopback port of its own with its console, its log and its data folder
// (XDG_DATA_HOME) in a scratch folder that goes with it.
class RelayProgram
{
public:
    // Waits until the program says it receives; on failure, problem says why.
    // The Server gets serverArguments after its port; a floor ignores them.
    bool Start(RelayKind kind, const std::string& serverPath,
               const std::vector<std::string>& serverArguments, std::string& problem);
    void Stop() { process.Stop(); }

    int Pid() const { return process.Pid(); }
    std::uint16_t Port() const { return port; }
    const Platform::SocketAddress& Address() const { return address; }
    // The first line the program wrote on standard error; empty when none.
    std::string FirstErrorLine() const;

private:
    TempDirectory folder;
    TestProcess process;
    std::uint16_t port = 0;
    Platform::SocketAddress address{};
};
