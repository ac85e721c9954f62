#pragma once

#include "Platform/PlatformThread.h"

#include <atomic>
#include <cstdint>
#include <string>

// What a game server owes Agones, the orchestrator that hands matches to
// players: it allocates only a server that said Ready, and restarts one whose
// health calls stop. The calls go to the SDK's sidecar over its REST API on
// 127.0.0.1, from a thread of their own, so that a sidecar that is late,
// slow or gone never holds up the relay: its errors are said on standard
// error, and the server goes on serving.
class AgonesSdk
{
public:
    static constexpr const char* kPortVariable = "AGONES_SDK_HTTP_PORT";
    static constexpr std::uint32_t kRetryMilliseconds = 1000;
    // Agones's default allows a health call to be late by 5 s, three times.
    static constexpr std::uint32_t kHealthMilliseconds = 2000;

    enum class Port
    {
        Absent, // no Agones here: nothing to call
        Found,
        Malformed,
    };
    // The sidecar's port from the environment; on Malformed, problem names
    // the variable and its value.
    static Port PortFromEnvironment(std::uint16_t& port, std::string& problem);

    AgonesSdk() = default;
    ~AgonesSdk();
    AgonesSdk(const AgonesSdk&) = delete;
    AgonesSdk& operator=(const AgonesSdk&) = delete;

    // Starts the calls to the sidecar on the port: Ready until it takes it,
    // then Health until Stop. False when no thread could be started.
    bool Start(std::uint16_t sdkPort);
    // Ends the calls and waits for the thread; called by the destructor too.
    void Stop();

private:
    static void Run(void* argument);
    void Calls();
    // One POST with an empty JSON body; false, with the problem said, unless
    // the answer's status is 2xx.
    bool Post(const char* path, std::string& problem) const;
    // Sleeps the time in short steps; false when asked to stop meanwhile.
    bool Pause(std::uint32_t milliseconds) const;

    std::uint16_t port = 0;
    // Written by Stop, read by the calls' thread.
    std::atomic<bool> stopping{false};
    Platform::ThreadHandle thread = nullptr;
};
