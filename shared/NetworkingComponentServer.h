#pragma once

#include "NetworkingComponent.h"
#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"

#include <cstdint>
#include <map>

// The server's end: one bound socket, a receive thread that keeps the client
// table and relays through temporary client components.
class NetworkingComponentServer : public Vorn::NetworkingComponent
{
public:
    NetworkingComponentServer();
    // Stops the accept and receive threads before the socket is closed.
    ~NetworkingComponentServer() override;

    bool Init(NetworkProtocol protocol);
    // Binds the given IPv4 address (not every interface) and port.
    bool Setup(const char* ipAddress, int port) override;
    bool Bind();
    bool Listen();
    bool StartAccepting();
    bool StartReceiving();
    // Ends the accept and receive threads; the socket stays open until
    // destruction.
    void StopThreads();

    bool IsInitialized() const { return isInitialized; }
    const Platform::SocketAddress& GetAddress() const { return address; }

    // The argument is the listening socket's handle, cast to a pointer.
    static void AcceptLoop(void* listeningSocket);
    // The argument is the ThreadStruct.
    static void ReceiveLoop(void* threadStruct);

    // Known clients by id, with the address their Hello came from. Used by
    // the receive thread only, while it runs.
    static std::map<std::uint64_t, Platform::SocketAddress> clients;

private:
    void Uninit();

    static void HandleHello(ThreadStruct& thread, const ReceiveState& state);
    static void HandleDisconnect(ThreadStruct& thread, const ReceiveState& state);
    static void HandlePlayerPosition(ThreadStruct& thread, const ReceiveState& state);
    // True when the packet's clientID is known and was greeted from the IP
    // address the packet comes from.
    static bool IsNamedSender(const Packet& packet, const Platform::SocketAddress& from);
    // Sends a copy of source, changed by edit, through a temporary client
    // component whose Init gets id.
    template <typename Edit>
    static void SendCopy(const Packet& source, std::uint64_t id,
                         const Platform::SocketAddress& target, Edit edit);

    Platform::ThreadHandle acceptThread;
    Platform::SocketAddress address;
    bool isInitialized;
};
