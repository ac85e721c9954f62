#pragma once

#include "NetworkingComponent.h"
#include "Packet.h"
#include "Vector2.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

class GameObject;

// Sends packets to one target address and, in the client program, receives
// the server's packets on a worker thread.
class NetworkingComponentClient : public Vorn::NetworkingComponent
{
public:
    NetworkingComponentClient();
    // Stops a running receive thread before the socket is closed.
    ~NetworkingComponentClient() override;

    bool Init(std::uint64_t id, NetworkProtocol protocol);
    // Keeps ipAddress without copying it: the caller keeps the text alive.
    bool Setup(const char* ipAddress, int port) override;
    bool InitTargetStructure();
    bool Connect();
    void SetTargetAddress(const Platform::SocketAddress& address);
    // Stamps clientID, the next message number and the checksum into packet.
    bool Send(Packet& packet);
    bool StartReceiving();
    void StopReceiving();
    void SendPlayerPosition(Vector2<float> position, GameObject* gameObject);

    bool IsInitialized() const { return isInitialized; }
    const Platform::SocketAddress& GetTargetAddress() const { return targetAddress; }

    // Defined by each program in its own folder. True in the server: Init
    // always takes the id it is given and every construction and destruction
    // sets clientID back to 0, so each packet the server sends carries the id
    // of its own temporary component. False in the client: clientID is the
    // first non-zero id given to Init, for the life of the process.
    static const bool perComponentClientID;
    // Defined by each program in its own folder; the argument is the
    // ThreadStruct. The server's returns at once: it never receives here.
    static void ReceiveLoop(void* threadStruct);

    static std::atomic<std::uint64_t> clientID;
    // This client's own entities by server-assigned id. The receive thread
    // adds to it while the main thread reads it: both hold entitiesMutex, and
    // only around the map itself (SendPlayerPosition takes it on its own).
    static std::unordered_map<std::uint32_t, GameObject*> localEntities;
    // Other players' avatars by player UUID, then entity id; owned by the
    // game manager. Used by the receive thread only.
    static std::map<std::uint64_t, std::map<std::uint64_t, GameObject*>> remotePlayers;
    static std::mutex entitiesMutex;

private:
    void Uninit();

    bool isInitialized;
    const char* ipAddress;
    Platform::SocketAddress targetAddress;
};
