// The server's receive thread under a short sequence of wake-ups: batches of
// datagrams from a few loopback senders, silences and closed ports. Size
// check, checksum, dump, sender check, every action, the batched and stamped
// relays and the closed-port removals all run; only the socket calls are
// replaced, by ones that read the input and check each datagram the server
// sends. A part of the inputs relays by nearness in a small arena, so that
// the grid and the far turns see positions anywhere, inside the arena or
// not, and (through raw datagrams) ones that are not numbers at all.
#include "DatagramDecoder.h"
#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "FuzzInput.h"
#include "Logs/ThreadStruct.h"
#include "Net/Packet.h"
#include "Net/ServerInfo.h"
#include "Net/SessionToken.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformSocketCalls.h"
#include "Relay/FarSweep.h"
#include "Relay/NearbyGrid.h"
#include "Relay/NetworkingComponentServer.h"
#include "Relay/ServerSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// Small limits, so that short inputs fill the table, exhaust an IP's share
// and its new ids, and outlast the silences.
ServerSettings Limits()
{
    ServerSettings settings;
    settings.maxClients = 4;
    settings.timeoutMilliseconds = 2000;
    settings.forgetAfterMilliseconds = 8000;
    settings.newIdsBurstPerIP = 3;
    settings.newIdsPerSecondPerIP = 1.0;
    return settings;
}

// Small radii see players near and far within the positions a built
// datagram holds (tens of units up to 1270 either way); the largest puts
// everyone in one cell of the grid.
constexpr std::uint32_t kRadii[] = {100, 600, 100000};

std::vector<Platform::SocketAddress> Senders()
{
    std::vector<Platform::SocketAddress> senders;
    for (std::uint8_t host = 1; host <= 3; ++host)
    {
        for (std::uint16_t port = 40001; port <= 40003; ++port)
        {
            senders.push_back(DatagramDecoder::Loopback(host, port));
        }
    }
    return senders;
}

bool SameAddress(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}

// The one address whose port is closed: what is sent there is refused, so the
// batches break off and the numbering of what follows is put to the test.
bool Refuses(const Platform::SocketAddress& to)
{
    return SameAddress(to, DatagramDecoder::Loopback(3, 40003));
}

// What the socket calls of one input see and say: the fuzzer's bytes decoded
// into received batches, silences and closed ports, and every datagram the
// server hands the socket checked.
class FakeSocket
{
public:
    FakeSocket(const NetworkingComponentServer& server, const ServerSettings& settings,
               FuzzInput& input, const DatagramDecoder& decoder)
        : server(server), radius(static_cast<float>(settings.nearbyRadius)), input(input),
          decoder(decoder), decoded(std::make_unique<DatagramDecoder::ReceiveState>())
    {
    }

    Platform::SocketCalls Calls()
    {
        Platform::SocketCalls calls;
        calls.receiveBatch = [this](Platform::SocketHandle, Platform::ReceivedDatagram* datagrams,
                                    int count, bool) { return Receive(datagrams, count); };
        calls.sendBatch =
            [this](Platform::SocketHandle, const Platform::OutgoingDatagram* datagrams, int count)
        {
            for (int index = 0; index < count; ++index)
            {
                if (!Send(datagrams[index].data, datagrams[index].length, datagrams[index].to))
                {
                    return index;
                }
            }
            return count;
        };
        calls.sendTo = [this](Platform::SocketHandle, const void* data, int length,
                              const Platform::SocketAddress& to)
        { return Send(data, length, to) ? length : -1; };
        calls.takeUnreachable = [this](Platform::SocketHandle, Platform::SocketAddress* peer)
        {
            if (closedPorts.empty())
            {
                return false;
            }
            *peer = closedPorts.back();
            closedPorts.pop_back();
            return true;
        };
        return calls;
    }

    // A few dozen wake-ups are enough to reach every state; longer inputs
    // would only slow the fuzzer down.
    bool HasMore() const { return steps < 64 && !input.IsEmpty(); }

    // Starts a wake-up's accounts.
    void StartStep()
    {
        sentThisStep = 0;
        receivedThisStep = 0;
        reportedThisStep.clear();
        movesThisStep.clear();
        askersThisStep.clear();
        speakersThisStep.clear();
        namedThisStep.clear();
    }
    // Whether a datagram of this wake-up, from the address, carried the token
    // flagged as from a long-lived socket: what alone may move a client.
    bool MayMove(const Platform::SocketAddress& to, std::uint64_t token) const
    {
        for (const auto& [from, carried] : movesThisStep)
        {
            if (SameAddress(from, to) && carried == token)
            {
                return true;
            }
        }
        return false;
    }
    std::size_t SentThisStep() const { return sentThisStep; }
    std::size_t ReceivedThisStep() const { return receivedThisStep; }
    const std::vector<Platform::SocketAddress>& ReportedThisStep() const
    {
        return reportedThisStep;
    }

private:
    // One step of the input per receive: a batch of one to eight datagrams,
    // a quiet spell (the receive wakes without a datagram), or a closed port
    // the system reports.
    int Receive(Platform::ReceivedDatagram* datagrams, int capacity)
    {
        if (!HasMore())
        {
            return 0;
        }
        ++steps;
        const std::uint8_t step = input.Byte();
        if (step % 4 == 3)
        {
            FuzzEnvironment::Advance(static_cast<std::uint32_t>(input.Uint16()) * 10);
            return 0;
        }
        if (step % 4 == 2)
        {
            const Platform::SocketAddress peer = decoder.Source(input.Byte());
            closedPorts.push_back(peer);
            reportedThisStep.push_back(peer);
            return 0;
        }
        const int count = std::min(1 + (step >> 5), capacity);
        for (int index = 0; index < count; ++index)
        {
            const int length = decoder.Next(input, *decoded);
            Platform::ReceivedDatagram& datagram = datagrams[index];
            datagram.length = std::min(length, datagram.capacity);
            std::memcpy(datagram.buffer, decoded->buffer,
                        static_cast<std::size_t>(datagram.length));
            datagram.from = decoded->from;
            speakersThisStep.push_back(decoded->from);
            namedThisStep.push_back(decoded->receivedPacket.GetHeader().clientID);
            std::uint64_t nonce = 0;
            if (decoded->receivedPacket.GetHeader().messageType == MessageType::ServerInfoRequest &&
                ServerInfo::ReadRequest(decoded->receivedPacket, nonce))
            {
                askersThisStep.push_back({decoded->from, nonce});
            }
            SessionToken token;
            if (SessionToken::ReadFrom(decoded->receivedPacket, token) ==
                    RecordReader::Result::Read &&
                token.FromLongLivedSocket())
            {
                movesThisStep.push_back({decoded->from, token.value});
            }
        }
        receivedThisStep += static_cast<std::size_t>(count);
        return count;
    }

    bool Send(const void* data, int length, const Platform::SocketAddress& to)
    {
        if (Refuses(to))
        {
            return false;
        }
        ++sentThisStep;
        FuzzCheck(length == Packet::kWireSize, "every datagram sent is 1056 bytes");
        Packet sent;
        sent.CopyFrom(data, length);
        const std::uint32_t number = sent.GetHeader().messageNumber;
        FuzzCheck(number >= lastNumber, "the numbers of what leaves never go back");
        lastNumber = number;
        std::uint64_t checksum = 0;
        FuzzCheck(sent.VerifyChecksum(checksum), "every datagram sent carries a valid checksum");
        bool known = false;
        for (const auto& [id, record] : server.GetClients().GetRecords())
        {
            (void)id;
            known = known || (SameAddress(record.address, to) && !record.unreachable);
        }
        // An answer to who is there goes to whoever asked, in the table or
        // not, and to no one else: it carries the nonce of a request that
        // came from there.
        ServerInfo info;
        if (sent.GetHeader().messageType == MessageType::ServerInfo)
        {
            FuzzCheck(ServerInfo::ReadAnswer(sent, info), "an answer reads as one");
            bool asked = false;
            for (const auto& [from, nonce] : askersThisStep)
            {
                asked = asked || (SameAddress(from, to) && nonce == info.nonce);
            }
            FuzzCheck(asked, "an answer goes only to the source of a request with its nonce");
            return true;
        }
        FuzzCheck(known, "nothing is sent to an address not in the table, nor to a client's "
                         "port reported closed");
        SessionToken token;
        if (sent.GetHeader().messageType != MessageType::Welcome &&
            SessionToken::ReadFrom(sent, token) == RecordReader::Result::Read)
        {
            FuzzCheck(token.value == 0, "no token leaves in a relayed copy");
        }
        if (radius > 0.0f && sent.GetHeader().messageType == MessageType::PlayerPosition)
        {
            CheckFarCopy(sent.GetHeader().clientID, to);
        }
        return true;
    }

    bool SpokeThisStep(std::uint64_t id, const Platform::SocketAddress& address) const
    {
        for (const Platform::SocketAddress& from : speakersThisStep)
        {
            if (SameAddress(from, address))
            {
                return true;
            }
        }
        return std::find(namedThisStep.begin(), namedThisStep.end(), id) != namedThisStep.end();
    }

    // A sender's report reaching a player when neither of them sent anything
    // in this wake-up can only be that sender's far turn (a report goes at
    // once, and a roster, only when one of them speaks): it goes only to a
    // player beyond the radius, or one without a position, and never twice
    // within a period to the same player.
    void CheckFarCopy(std::uint64_t senderID, const Platform::SocketAddress& to)
    {
        const ClientTable& table = server.GetClients();
        const ClientRecord* sender = table.Find(senderID);
        const ClientRecord* receiver = nullptr;
        std::uint64_t receiverID = 0;
        int atAddress = 0;
        for (const auto& [id, record] : table.GetRecords())
        {
            if (SameAddress(record.address, to))
            {
                receiver = &record;
                receiverID = id;
                ++atAddress;
            }
        }
        if (sender == nullptr || atAddress != 1 || receiverID == senderID ||
            SpokeThisStep(senderID, sender->address) || SpokeThisStep(receiverID, to))
        {
            return;
        }
        FuzzCheck(sender->hasReport, "a far turn sends a report the sender made");
        FuzzCheck(!receiver->hasReport ||
                      !NearbyGrid::Within(receiver->lastReport.GetBody().position,
                                          sender->lastReport.GetBody().position, radius),
                  "a far turn goes only to the players beyond the radius");
        const std::uint32_t now = Platform::GetMilliseconds();
        const auto pair =
            std::make_tuple(senderID, sender->entityID, std::uint64_t{to.address}, to.port);
        const auto last = lastFarCopy.find(pair);
        FuzzCheck(last == lastFarCopy.end() || now - last->second >= FarSweep::kPeriodMilliseconds,
                  "a far player gets a sender's report at most once a period");
        lastFarCopy[pair] = now;
    }

    const NetworkingComponentServer& server;
    // The nearness radius; 0 when every report goes to everyone.
    float radius;
    FuzzInput& input;
    const DatagramDecoder& decoder;
    std::unique_ptr<DatagramDecoder::ReceiveState> decoded;
    std::vector<Platform::SocketAddress> closedPorts;
    std::vector<Platform::SocketAddress> reportedThisStep;
    std::vector<std::pair<Platform::SocketAddress, std::uint64_t>> movesThisStep;
    std::vector<std::pair<Platform::SocketAddress, std::uint64_t>> askersThisStep;
    // Who sent in this wake-up: its source addresses and the ids named.
    std::vector<Platform::SocketAddress> speakersThisStep;
    std::vector<std::uint64_t> namedThisStep;
    // When each far turn last reached each player: sender id, its entity id
    // (a new one for a client greeted anew), the player's address.
    std::map<std::tuple<std::uint64_t, std::uint32_t, std::uint64_t, std::uint16_t>, std::uint32_t>
        lastFarCopy;
    int steps = 0;
    std::size_t sentThisStep = 0;
    std::size_t receivedThisStep = 0;
    std::uint32_t lastNumber = 0;
};

void CheckTable(const NetworkingComponentServer& server, const ServerSettings& settings,
                const FakeSocket& socket)
{
    const ClientTable& table = server.GetClients();
    FuzzCheck(table.GetRecords().size() <= settings.maxClients, "the table stays within its cap");
    std::map<std::uint32_t, std::size_t> perIP;
    const std::uint32_t now = Platform::GetMilliseconds();
    for (const auto& [id, record] : table.GetRecords())
    {
        (void)id;
        ++perIP[record.address.address];
        for (const Platform::SocketAddress& closed : socket.ReportedThisStep())
        {
            FuzzCheck(!SameAddress(record.address, closed) || record.returnsToken,
                      "only a client that returns its token stays at a port reported closed");
        }
        // Its removal waits for the look at silences, made every so often.
        FuzzCheck(!record.unreachable ||
                      now - record.unreachableSince <=
                          ClientTable::kUnreachableGraceMilliseconds +
                              NetworkingComponentServer::kExpireEveryMilliseconds,
                  "a client whose port closed is removed once its grace is over");
    }
    for (const auto& [ip, count] : perIP)
    {
        (void)ip;
        FuzzCheck(count <= settings.ClientsPerIP(), "one IP holds no more than its share");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvironment::Start(ProgramSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzEnvironment::Reset();
    static const DatagramDecoder decoder(Senders(), {1, 2, 3, 0xffffffffffffffffULL});
    FuzzInput input(data, size);
    ServerSettings settings = Limits();
    // Quiet, a relay is stamped once for all; otherwise each copy is. Bit 1
    // relays by nearness, with the radius bits 2 and 3 pick.
    const std::uint8_t mode = input.Byte();
    settings.quiet = (mode & 1) != 0;
    if ((mode & 2) != 0)
    {
        settings.arena.width = 1000;
        settings.arena.height = 800;
        settings.nearbyRadius = kRadii[(mode >> 2) % 3];
    }

    ThreadStruct& thread = FuzzEnvironment::Thread();
    NetworkingComponentServer server(settings);
    // A socket of its own, never read or written: the calls are replaced.
    FuzzCheck(server.Init(NetworkProtocol::UDP) && server.CreateSocket(), "a socket opens");
    FakeSocket socket(server, settings, input, decoder);
    Platform::SetSocketCalls(socket.Calls());

    server.BeginServing(thread);
    while (socket.HasMore())
    {
        socket.StartStep();
        std::map<std::uint64_t, const ClientRecord> tokenHolders;
        for (const auto& [id, record] : server.GetClients().GetRecords())
        {
            if (record.returnsToken)
            {
                tokenHolders.emplace(id, record);
            }
        }
        server.ServeOnce(thread);
        CheckTable(server, settings, socket);
        for (const auto& [id, before] : tokenHolders)
        {
            // A client that left within the wake-up may have been followed by
            // a new one greeting with the same id: another token, another
            // client.
            const ClientRecord* record = server.GetClients().Find(id);
            FuzzCheck(record == nullptr || record->token != before.token ||
                          SameAddress(record->address, before.address) ||
                          socket.MayMove(record->address, record->token),
                      "only the client's token from its long-lived socket moves it");
        }
        // Relays, rosters, the returns a report brings and the notices of
        // those that left: bounded by the table whatever arrived.
        FuzzCheck(socket.SentThisStep() <=
                      (socket.ReceivedThisStep() + 2) * (4 * settings.maxClients + 1),
                  "the work per wake-up stays bounded");
    }
    // The thread's batching goes on into the next input, as a receive
    // thread's does while it serves.
    Platform::SetSocketCalls({});
    return 0;
}
