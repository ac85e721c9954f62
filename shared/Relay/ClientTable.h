#pragma once

#include "Net/Packet.h"
#include "Platform/PlatformSocket.h"
#include "Relay/ClientRecord.h"
#include "Relay/NewIdLimits.h"
#include "Relay/ServerSettings.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// The server's known clients and the rules of their stay: greeting, proving
// an address, order of reports, silence and leaving. It sends nothing itself;
// the server acts on each answer. Used by the server's receive thread only.
// Times are milliseconds of one monotonic clock, passed in by the caller.
class ClientTable
{
public:
    // Ascending client id: the order in which everything is sent.
    using Records = std::map<std::uint64_t, ClientRecord>;

    enum class Greeting
    {
        New,       // unknown id and room for it: Add it
        Full,      // unknown id and no room
        Limited,   // unknown id, and its IP has its share of places or no new id left for now
        Repeated,  // known id from its own IP and port: welcome it again
        Elsewhere, // known id from another address
    };

    enum class Report
    {
        Rejected, // unknown id, or not from the IP the client greeted from
        Stale,    // not newer than the last report relayed for the client
        Relayed,  // taken as the client's last report
    };
    struct ReportOutcome
    {
        Report result = Report::Rejected;
        bool returns = false; // the client was out of view until now
        bool proves = false;  // the client proved its address: show it the others
    };

    enum class Parting
    {
        NotConnected,
        Rejected,
        Left,
    };

    // A client that left, as the others are told about it.
    struct Leaver
    {
        std::uint64_t id = 0;
        std::uint32_t entityID = 0;
        // False for a client already out of view: the others know.
        bool wasVisible = false;
        // Only the clients that return tokens were told of a spectator.
        bool spectator = false;
    };

    enum class Expiry
    {
        TimedOut,  // silent past the timeout: out of view, or removed
        Forgotten, // out of view and silent past the forget-after time
    };
    struct Expired
    {
        Leaver leaver;
        Expiry kind = Expiry::TimedOut;
    };

    // What a datagram naming a client proves with the token it carries.
    enum class Vouch
    {
        // No token, from a client that never returned one: the address
        // checks decide, as for a client that knows nothing of tokens.
        ByAddress,
        // The client's token: it comes from the client, from any address.
        ByToken,
        // A wrong token, or none from a client that returns it.
        Refused,
    };

    explicit ClientTable(const ServerSettings& settings);
    // Moved, never copied: the index points into the records.
    ClientTable(ClientTable&&) = default;
    ClientTable& operator=(ClientTable&&) = default;
    ClientTable(const ClientTable&) = delete;
    ClientTable& operator=(const ClientTable&) = delete;

    const Records& GetRecords() const { return records; }
    const ClientRecord* Find(std::uint64_t id) const;

    // A spectator's greeting is weighed against the spectators' places
    // only; it uses none of its IP's new ids or share, which are the
    // players'.
    Greeting Greet(std::uint64_t id, const Platform::SocketAddress& from, std::uint32_t now,
                   bool spectator = false);
    // After a New greeting only: a player's id takes one of its IP's new ids.
    void Add(std::uint64_t id, const Platform::SocketAddress& from, std::uint32_t entityID,
             std::uint32_t now, bool spectator = false);
    // Where a spectator's camera looks now.
    void SetCamera(std::uint64_t id, const Vector2<float>& camera);
    // A spectator's greeting carried its token from its own address: it got
    // its Welcome there. True the first time since it greeted: the others'
    // greetings and reports are due to it.
    bool ProveSpectator(std::uint64_t id);
    std::size_t SpectatorCount() const { return spectators; }
    std::size_t PlayerCount() const { return records.size() - spectators; }
    // The text the client greeted with (its player's name, or "hello"),
    // handed to newcomers with its greeting in the roster.
    void SetGreetingText(std::uint64_t id, const std::string& text);
    // The received packet's clientID and messageNumber are the sender's; a
    // relayed report is kept with playerUUID set to the sender.
    // With byToken the sender's address is not checked: the token vouched
    // for it.
    ReportOutcome TakeReport(const Packet& received, const Platform::SocketAddress& from,
                             std::uint32_t now, bool byToken = false);
    Parting Part(std::uint64_t id, const Platform::SocketAddress& from, Leaver& leaver,
                 bool byToken = false);

    // The token handed to the client in its Welcome.
    void SetToken(std::uint64_t id, std::uint64_t token);
    // Checks the token a datagram naming id carried (carried false: none);
    // the first right one marks the client as one that returns it. An id
    // not in the table is ByAddress: the address checks turn it away.
    Vouch CheckToken(std::uint64_t id, bool carried, std::uint64_t token);
    // Everything for the client goes to its new address from now on, and a
    // mark of unreachable goes. False,
    // and nothing moves, when the new IP has used its share of the table or
    // its new ids: a move must not open a way round the limits.
    bool Move(std::uint64_t id, const Platform::SocketAddress& to, std::uint32_t now);
    // The system said the port at address is closed. A client there that
    // returns its token may have moved on (a NAT's new mapping) and says so
    // with its next datagram: it is marked unreachable. Every other client
    // there is removed; those, in ascending id order, are returned.
    std::vector<Leaver> ClosePort(const Platform::SocketAddress& address, std::uint32_t now);
    // The client showed it is at its address again: the mark goes.
    void Reached(std::uint64_t id);
    // Removes the clients marked unreachable for longer than the grace, in
    // ascending id order.
    std::vector<Leaver> RemoveUnreachable(std::uint32_t now);

    // Longer than the client's report interval (2 s): a client that moved
    // has spoken from its new address by then.
    static constexpr std::uint32_t kUnreachableGraceMilliseconds = 3000;
    // Applies the silence rules; what changed, in ascending id order.
    std::vector<Expired> Expire(std::uint32_t now);

    // Source IPs the per-IP limits remember; bounded whatever arrives.
    std::size_t LimitedSourceCount() const { return newIds.SourceCount(); }

private:
    // Every removal goes through here, so that the per-IP counts stay true.
    Records::iterator Erase(Records::iterator entry);

    Records records;
    // Each record by id: relaying by nearness looks up a record for every
    // near copy, and the ordered map's walk down its tree of large records
    // touched a node per level.
    std::unordered_map<std::uint64_t, ClientRecord*> index;
    std::size_t spectators = 0;
    ServerSettings settings;
    NewIdLimits newIds;
};
