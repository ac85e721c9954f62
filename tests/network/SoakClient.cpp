/*
 * Plays one player as a state machine that the test's loop drives from both ends. Act sends at
 * most one datagram a call, once nextDue has come, and Take counts what arrives. Only a Welcome
 * seen by Take moves a client from Greeting to Moving; every other change of state comes from Act
 * or Stop. The counts of greeted and reporting clients in SoakShared are kept up to date here by
 * all clients together, so that each report can add the relays it should cause at the moment it
 * leaves.
 */
#include "SoakClient.h"

#include <algorithm>

namespace
{
using std::chrono::milliseconds;

constexpr milliseconds kGreetEvery(1000);
constexpr milliseconds kKeepAliveEvery(2000);
// A forged datagram goes out from another socket than the Disconnect: given
// this long, the server has taken it before the client leaves, so that a
// forged greeting never finds the client's id free and takes it over.
constexpr milliseconds kForgedSettles(300);
// One datagram in twenty that a client sends on the move is malformed.
constexpr double kMalformedShare = 0.05;

bool SameEndpoint(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}
} // namespace

int SoakClient::Sent::Malformed() const
{
    int total = 0;
    for (const int count : malformed)
    {
        total += count;
    }
    return total;
}

// The test sums its totals over all clients with this, so a counter added to the struct has to be
// added here too, or the totals leave it out without a word.
SoakClient::Sent& SoakClient::Sent::operator+=(const Sent& other)
{
    greetings += other.greetings;
    stays += other.stays;
    reports += other.reports;
    disconnects += other.disconnects;
    for (int kind = 0; kind < MalformedDatagrams::kKinds; ++kind)
    {
        malformed[kind] += other.malformed[kind];
    }
    datagrams += other.datagrams;
    relaysExpected += other.relaysExpected;
    return *this;
}

SoakClient::Heard& SoakClient::Heard::operator+=(const Heard& other)
{
    welcomes += other.welcomes;
    relays += other.relays;
    greetings += other.greetings;
    notices += other.notices;
    beforeGreeting += other.beforeGreeting;
    onSideSocket += other.onSideSocket;
    damaged += other.damaged;
    foreignSource += other.foreignSource;
    unexpectedType += other.unexpectedType;
    wrongTag += other.wrongTag;
    wentBack += other.wentBack;
    return *this;
}

// The second becomes clock ticks before the division: whole seconds divided by 60 would give 0. hz
// must not be 0.
SoakClient::SoakClient(std::uint64_t id, float tag, bool sendsFromSideSocket, unsigned seed, int hz,
                       Clock::time_point firstGreeting)
    : id(id), tag(tag),
      reportEvery(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz),
      random(seed), nextDue(firstGreeting)
{
    if (sendsFromSideSocket)
    {
        sideSocket = std::make_unique<UdpTestSocket>();
    }
}

bool SoakClient::IsOpen() const
{
    return socket.IsOpen() && (sideSocket == nullptr || sideSocket->IsOpen());
}

int SoakClient::Between(int lowest, int highest)
{
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}

// Each datagram to the server goes through here, so sent.datagrams also holds the probe, which
// sent.greetings leaves out. The test compares the total with the server's log.
void SoakClient::Send(UdpTestSocket& from, const void* data, int length, SoakShared& shared)
{
    from.SendBytes(data, length, shared.server);
    ++sent.datagrams;
}

void SoakClient::Act(Clock::time_point now, SoakShared& shared)
{
    if (now < nextDue)
    {
        return;
    }
    switch (state)
    {
    case State::Out:
    case State::Greeting:
        Greet(now, shared);
        return;
    case State::Moving:
    case State::Standing:
        if (now >= phaseEnd)
        {
            NextPhase(now);
            // Leaving may have to wait, so nothing is sent now and a later Act sends the
            // Disconnect. Any other new phase starts with a report in this same call.
            if (state == State::Leaving)
            {
                return;
            }
        }
        Report(now, shared);
        return;
    case State::Leaving:
        Leave(now, shared);
        return;
    case State::Stopped:
        nextDue = Clock::time_point::max();
        return;
    }
}

void SoakClient::Greet(Clock::time_point now, SoakShared& shared)
{
    // A stay is counted at its first Hello, not at its Welcome; the repeats sent while Greeting
    // must not raise shared.greeted again, as Leave lowers it only once.
    if (state == State::Out)
    {
        hasLeft = false;
        state = State::Greeting;
        ++shared.greeted;
        ++sent.stays;
    }
    const Packet hello = MakeSentPacket(id, MessageType::Hello, "hello", ++number);
    Send(socket, hello.Bytes(), Packet::kWireSize, shared);
    ++sent.greetings;
    nextDue = now + kGreetEvery;
}

void SoakClient::Report(Clock::time_point now, SoakShared& shared)
{
    if (state == State::Moving)
    {
        ++x;
        // On time if the loop keeps up, and no burst when it fell behind.
        nextDue = std::max(nextDue + reportEvery, now);
    }
    else
    {
        nextDue = now + kKeepAliveEvery;
    }
    // Keeps a phase from overrunning: with 500 ms left to stand, the next call is due in 500 ms,
    // not in 2 s.
    nextDue = std::min(nextDue, phaseEnd);

    const Packet report = MakeSentPacket(id, MessageType::PlayerPosition, "Player position update",
                                         ++number, entityID, id, static_cast<float>(x), tag);
    UdpTestSocket& from = firstReportOfStay || !sideSocket ? socket : *sideSocket;
    // The first report of a stay proves the client's address and brings it
    // the others: it always goes out as it is.
    const bool malformed =
        !firstReportOfStay && std::bernoulli_distribution(kMalformedShare)(random);
    if (firstReportOfStay)
    {
        // Added before the client counts itself, as only the others' last reports are owed to it.
        // With 5 others reporting and 8 clients greeted, a first report adds 5 here and 8 below,
        // 13 in all.
        sent.relaysExpected += shared.reporting;
        ++shared.reporting;
        reportedThisStay = true;
        firstReportOfStay = false;
    }
    if (!malformed)
    {
        Send(from, report.Bytes(), Packet::kWireSize, shared);
        ++sent.reports;
        sent.relaysExpected += shared.greeted;
        return;
    }

    // The counter is shared, so the kinds rotate over all clients together and not within each
    // one.
    const auto kind =
        static_cast<MalformedDatagrams::Kind>(shared.nextMalformed++ % MalformedDatagrams::kKinds);
    const std::vector<unsigned char> bytes = MalformedDatagrams::Make(kind, report, random);
    // The message number picks the forger: with two of them, number 7 takes index 1. The list must
    // not be empty.
    UdpTestSocket& sender =
        MalformedDatagrams::IsForged(kind)
            ? *shared.forgers[static_cast<std::size_t>(number) % shared.forgers.size()]
            : from;
    Send(sender, bytes.data(), static_cast<int>(bytes.size()), shared);
    ++sent.malformed[static_cast<int>(kind)];
    if (MalformedDatagrams::IsForged(kind))
    {
        lastForged = now;
    }
    // Such a datagram still counts as a report, so its relays are expected as for a well-formed
    // one.
    if (MalformedDatagrams::CarriesReport(kind))
    {
        ++sent.reports;
        sent.relaysExpected += shared.greeted;
    }
}

void SoakClient::NextPhase(Clock::time_point now)
{
    // Below 25 the client leaves, from either phase. From Moving, 25 to 59 stands still and 60 to
    // 99 moves on for another phase; from Standing, all of 25 to 99 moves. A draw of 40 thus swaps
    // the two.
    const int draw = Between(0, 99);
    const bool leaves = draw < 25;
    if (leaves)
    {
        state = State::Leaving;
        // If a forged datagram left 100 ms ago, the Disconnect waits 200 ms more; after 300 ms it
        // is due at once.
        nextDue = std::max(now, lastForged + kForgedSettles);
        return;
    }
    if (state == State::Moving && draw < 60)
    {
        state = State::Standing;
        phaseEnd = now + milliseconds(Between(1000, 5000));
    }
    else
    {
        state = State::Moving;
        phaseEnd = now + milliseconds(Between(2000, 8000));
    }
    // Report counts its next due time from here, so a new phase starts its own rhythm.
    nextDue = now;
}

void SoakClient::Leave(Clock::time_point now, SoakShared& shared)
{
    const Packet disconnect =
        MakeSentPacket(id, MessageType::Disconnect, "disconnect", ++number, entityID, id);
    // Holds the time this Act began, before the Disconnect goes out, so a notice it causes cannot
    // seem to come earlier and be judged unfounded.
    leftAt.emplace(entityID, now);
    Send(socket, disconnect.Bytes(), Packet::kWireSize, shared);
    ++sent.disconnects;
    --shared.greeted;
    // If the loop stalls past the whole first phase, a client can leave without having reported,
    // and was then never counted in shared.reporting.
    if (reportedThisStay)
    {
        --shared.reporting;
        reportedThisStay = false;
    }
    welcomed = false;
    hasLeft = true;
    state = State::Out;
    nextDue = now + milliseconds(Between(500, 2000));
}

void SoakClient::Stop()
{
    // The welcomed flag stays as it is, so the test can still pick a welcomed client to probe. A
    // Welcome that comes in from now on starts no stay.
    state = State::Stopped;
    nextDue = Clock::time_point::max();
}

void SoakClient::SendProbe(SoakShared& shared)
{
    // Take looks at this flag before the state, so the answer is recognised even after Stop.
    probing = true;
    const Packet hello = MakeSentPacket(id, MessageType::Hello, "hello", ++number);
    Send(socket, hello.Bytes(), Packet::kWireSize, shared);
}

int SoakClient::ArrivedLate() const
{
    int late = 0;
    for (const auto& [player, order] : orders)
    {
        (void)player;
        late += order.ArrivedLate();
    }
    return late;
}

void SoakClient::Take(const unsigned char* data, int length, const Platform::SocketAddress& from,
                      bool atSideSocket, Clock::time_point now, SoakShared& shared)
{
    if (atSideSocket)
    {
        ++heard.onSideSocket;
        return;
    }
    // Counted without returning: the datagram goes on through the checks below and can be counted
    // there as well.
    if (sent.stays == 0)
    {
        ++heard.beforeGreeting;
    }
    Packet packet;
    // Length, then checksum, then sender: the header and body are read only once all three have
    // passed.
    if (length != Packet::kWireSize)
    {
        ++heard.damaged;
        return;
    }
    packet.CopyFrom(data, length);
    if (!HasValidChecksum(packet))
    {
        ++heard.damaged;
        return;
    }
    if (!SameEndpoint(from, shared.server))
    {
        ++heard.foreignSource;
        return;
    }
    const std::uint32_t serverNumber = packet.GetHeader().messageNumber;
    if (hasLeft)
    {
        // stays cannot be empty here: hasLeft is set only by Leave, which a client reaches only
        // after a Welcome has added its stay.
        afterLeaving.push_back({stays.back(), serverNumber});
    }

    const PacketBody& body = packet.GetBody();
    switch (packet.GetHeader().messageType)
    {
    case MessageType::Welcome:
        ++heard.welcomes;
        if (probing)
        {
            probing = false;
            probeAnswer = serverNumber;
        }
        else if (state == State::Greeting)
        {
            welcomed = true;
            entityID = body.entityID;
            stays.push_back(entityID);
            firstReportOfStay = true;
            state = State::Moving;
            phaseEnd = now + milliseconds(Between(2000, 8000));
            // The first report is due at once, without waiting out the rest of the greeting
            // interval.
            nextDue = now;
        }
        return;
    case MessageType::Hello:
        ++heard.greetings;
        return;
    case MessageType::Disconnect:
        ++heard.notices;
        // All clients add to one list, so the test can find the earliest notice of a leave whoever
        // received it.
        shared.notices.push_back({id, body.playerUUID, body.entityID, serverNumber, now});
        return;
    case MessageType::PlayerPosition:
        TakeRelay(packet, shared);
        return;
    default:
        ++heard.unexpectedType;
        return;
    }
}

void SoakClient::TakeRelay(const Packet& packet, SoakShared& shared)
{
    ++heard.relays;
    const PacketBody& body = packet.GetBody();
    const auto tagged = shared.tags.find(body.playerUUID);
    // Exact comparison works because tags holds the very float that the player puts in each
    // report. A relay that fails, or names an unknown player, stays out of the order check.
    if (tagged == shared.tags.end() || tagged->second != body.position.y)
    {
        ++heard.wrongTag;
        return;
    }
    const std::uint32_t serverNumber = packet.GetHeader().messageNumber;
    // Judged by the server's number and not by arrival, for each player apart; the first relay of
    // a player creates its entry.
    if (!orders[body.playerUUID].Take(serverNumber, body.position.x))
    {
        if (heard.wentBack++ == 0)
        {
            wentBackExample = "player " + std::to_string(body.playerUUID) + " at x " +
                              std::to_string(body.position.x) + " in the server's datagram " +
                              std::to_string(serverNumber) + " to client " + std::to_string(id);
        }
    }
}
