#pragma once

#include "Net/NetworkingComponent.h"
#include "Net/Packet.h"
#include "Util/Vector2.h"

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
    // Stamps clientID, the next message number and the checksum into packet;
    // every packet but a greeting carries the session token first, once the
    // server has handed one out.
    bool Send(Packet& packet);
    // Whether this component's socket is the client's long-lived one, the one
    // it greeted from: its datagrams say so with the token, and may move the
    // client to a new address at the server.
    void SetLongLived(bool isLongLived) { longLived = isLongLived; }
    // Also asks for a receive queue of kReceiveQueueBytes.
    bool StartReceiving();
    void StopReceiving();
    void SendPlayerPosition(Vector2<float> position, GameObject* gameObject);
    // Whether gameObject is one of this client's welcomed entities, whose
    // moves are reported.
    static bool IsLocalEntity(const GameObject* gameObject);

    bool IsInitialized() const { return isInitialized; }
    const Platform::SocketAddress& GetTargetAddress() const { return targetAddress; }
    // How many valid packets from the server this component's receive thread
    // has taken, its own relayed ones included, and how many Welcomes among
    // them, counted once handled. The main thread compares them from frame
    // to frame to know that the server is there and has answered.
    std::uint32_t GetHeardCount() const { return heardCount.load(); }
    std::uint32_t GetWelcomeCount() const { return welcomeCount.load(); }

    // The argument is the ThreadStruct. Drops what is not a valid packet from
    // the server for another client and hands the rest to the program's
    // ProgramSettings::handleClientPacket; without one it returns at once.
    // Init's id rule is ProgramSettings::perComponentClientID.
    static void ReceiveLoop(void* threadStruct);
    // What the receive thread does with one datagram. Also called without a
    // receive thread, by drivers that hand the client datagrams from memory.
    void HandleDatagram(ThreadStruct& thread, ReceiveState& state, int length) const;

    // About a second of 64 players' reports at 60 Hz, as the system counts
    // queued datagrams.
    static constexpr int kReceiveQueueBytes = 4 * 1024 * 1024;
    // With an idle handler, the receive thread wakes this often when nothing
    // comes.
    static constexpr int kIdleWakeMilliseconds = 250;

    static std::atomic<std::uint64_t> clientID;
    // The session token of the last Welcome that carried one; 0 until then.
    // Written by the receive thread, read by every sender.
    static std::atomic<std::uint64_t> sessionToken;
    // This client's own entities by server-assigned id. The receive thread
    // adds to it while the main thread reads it: both hold entitiesMutex, and
    // only around the map itself (SendPlayerPosition takes it on its own).
    static std::unordered_map<std::uint32_t, GameObject*> localEntities;
    // Other players' avatars by player UUID, then entity id; owned by the
    // game manager. Used by the receive thread only.
    static std::map<std::uint64_t, std::map<std::uint64_t, GameObject*>> remotePlayers;
    static std::mutex entitiesMutex;

    // The long-lived component through which the local player's moves are
    // reported, when set; otherwise each move has a temporary component of
    // its own. Main thread only.
    static NetworkingComponentClient* positionReporter;

private:
    void Uninit();

    bool isInitialized;
    const char* ipAddress;
    Platform::SocketAddress targetAddress;
    bool longLived = false;
    // Written by the receive thread only, which sees its component as const.
    mutable std::atomic<std::uint32_t> heardCount{0};
    mutable std::atomic<std::uint32_t> welcomeCount{0};
};
