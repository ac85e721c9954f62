#pragma once

#include "MalformedDatagrams.h"
#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "RelayOrder.h"
#include "SoakShared.h"
#include "UdpTestSocket.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// One simulated player of the soak, made of plain UDP sockets: it greets
// until welcomed, moves, stands still with a report every 2 s, leaves with a
// Disconnect and greets again, and slips malformed datagrams among its
// reports. Its x only ever grows, over all its stays, so that any report that
// comes back behind another was put out of order by the server. It records
// what it hears and every fault it sees.
class SoakClient
{
public:
    using Clock = std::chrono::steady_clock;

    struct Sent
    {
        int greetings = 0;
        int stays = 0; // greetings of a new stay, the first one included
        int reports = 0;
        int disconnects = 0;
        int malformed[MalformedDatagrams::kKinds] = {};
        // To the server, of every kind, from any of the client's sockets.
        int datagrams = 0;
        // Copies of its reports that the greeted clients should receive,
        // and the others' last reports its first report of a stay brings it.
        long relaysExpected = 0;

        int Malformed() const;
        Sent& operator+=(const Sent& other);
    };

    struct Heard
    {
        int welcomes = 0;
        long relays = 0;
        int greetings = 0;
        int notices = 0;
        // Faults.
        int beforeGreeting = 0; // before its first greeting
        int onSideSocket = 0;   // at the socket it only sends reports from
        int damaged = 0;        // not one packet with a valid checksum
        int foreignSource = 0;  // not from the server's bound address
        int unexpectedType = 0;
        int wrongTag = 0; // a relay that carries another player's report
        int wentBack = 0; // a relay behind one the server sent before it

        Heard& operator+=(const Heard& other);
    };

    // A datagram received after the client had left (a Disconnect sent for
    // the stay that had that entity id) and before it greeted again. The
    // server may have sent it before it took the Disconnect.
    struct AfterLeaving
    {
        std::uint32_t entityID = 0;
        std::uint32_t serverNumber = 0;
    };

    // A client with a side socket sends its reports from there, all but the
    // first of each stay, as a client may send each report from a new socket.
    SoakClient(std::uint64_t id, float tag, bool sendsFromSideSocket, unsigned seed, int hz,
               Clock::time_point firstGreeting);

    bool IsOpen() const;
    std::uint64_t Id() const { return id; }
    UdpTestSocket& Socket() { return socket; }
    // Null for a client without one.
    UdpTestSocket* SideSocket() { return sideSocket.get(); }

    // Sends what is due by now.
    void Act(Clock::time_point now, SoakShared& shared);
    Clock::time_point NextDue() const { return nextDue; }
    void Take(const unsigned char* data, int length, const Platform::SocketAddress& from,
              bool atSideSocket, Clock::time_point now, SoakShared& shared);

    // Sends nothing more of its own accord.
    void Stop();
    bool IsWelcomed() const { return welcomed; }
    // A repeated greeting from a welcomed client is answered with the same
    // Welcome, to it alone.
    void SendProbe(SoakShared& shared);
    // The server's message number on the answer, 0 until it came.
    std::uint32_t ProbeAnswer() const { return probeAnswer; }

    const Sent& GetSent() const { return sent; }
    const Heard& GetHeard() const { return heard; }
    // The entity id of each stay, in order.
    const std::vector<std::uint32_t>& Stays() const { return stays; }
    // When the client sent the Disconnect that ended the stay of each
    // entity id.
    const std::map<std::uint32_t, Clock::time_point>& LeftAt() const { return leftAt; }
    const std::vector<AfterLeaving>& ReceivedAfterLeaving() const { return afterLeaving; }
    // Relays that came after one the server sent later: the system's doing.
    int ArrivedLate() const;
    // The first relay seen going back, described.
    const std::string& WentBackExample() const { return wentBackExample; }

private:
    enum class State
    {
        Out,      // not greeted yet, or left
        Greeting, // greeting once a second until welcomed
        Moving,
        Standing,
        Leaving, // waits for its forged datagrams to be taken before its Disconnect
        Stopped,
    };

    void Greet(Clock::time_point now, SoakShared& shared);
    void Report(Clock::time_point now, SoakShared& shared);
    void Leave(Clock::time_point now, SoakShared& shared);
    void NextPhase(Clock::time_point now);
    void Send(UdpTestSocket& from, const void* data, int length, SoakShared& shared);
    int Between(int lowest, int highest);
    void TakeRelay(const Packet& packet, SoakShared& shared);

    std::uint64_t id;
    float tag;
    Clock::duration reportEvery;
    std::mt19937 random;
    UdpTestSocket socket;
    std::unique_ptr<UdpTestSocket> sideSocket;

    State state = State::Out;
    Clock::time_point nextDue;
    Clock::time_point phaseEnd;
    Clock::time_point lastForged;
    std::uint32_t number = 0;
    std::uint32_t entityID = 0;
    int x = 0;
    bool welcomed = false;
    // From its Disconnect until it greets again.
    bool hasLeft = false;
    bool firstReportOfStay = false;
    bool reportedThisStay = false;
    bool probing = false;
    std::uint32_t probeAnswer = 0;

    Sent sent;
    Heard heard;
    std::vector<std::uint32_t> stays;
    std::map<std::uint32_t, Clock::time_point> leftAt;
    std::vector<AfterLeaving> afterLeaving;
    std::map<std::uint64_t, RelayOrder> orders;
    std::string wentBackExample;
};
