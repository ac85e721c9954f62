/*
 * Decides who holds a place on the server, how its datagrams are judged and when the place is
 * lost. Greet only weighs a greeting; Add makes the record, after which tokens, reports, moves and
 * silence change its state. The records, the index of pointers into them, the spectator count and
 * the per-IP counts in newIds have to agree, so records are inserted in Add and removed in Erase
 * alone. Calls that can remove several clients return what the others need to be told, copied out
 * before the records go.
 */
#include "Relay/ClientTable.h"

#include "Net/MessageOrder.h"

namespace
{
bool SameIP(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address;
}

bool SameEndpoint(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}

// Copies what is needed out of the record, so the result stays valid after the record is erased.
// It must be called before hidden changes, or wasVisible tells the new state.
ClientTable::Leaver LeaverOf(std::uint64_t id, const ClientRecord& record)
{
    ClientTable::Leaver leaver;
    leaver.id = id;
    leaver.entityID = record.entityID;
    leaver.wasVisible = !record.hidden;
    leaver.spectator = record.spectator;
    return leaver;
}
} // namespace

ClientTable::ClientTable(const ServerSettings& settings) : settings(settings), newIds(settings) {}

const ClientRecord* ClientTable::Find(std::uint64_t id) const
{
    // The pointers in index stay good because a std::map does not move its elements when others
    // are inserted or erased.
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

ClientTable::Greeting ClientTable::Greet(std::uint64_t id, const Platform::SocketAddress& from,
                                         std::uint32_t now, bool spectator)
{
    const auto found = records.find(id);
    if (found == records.end() && spectator)
    {
        return spectators >= settings.maxSpectators ? Greeting::Full : Greeting::New;
    }
    if (found == records.end())
    {
        // Hidden players still count here, as their records remain until they are forgotten.
        if (PlayerCount() >= settings.maxClients)
        {
            return Greeting::Full;
        }
        // By IP only: a flood may come from every port of one machine.
        return newIds.Allows(from.address, now) ? Greeting::New : Greeting::Limited;
    }
    // Only the greeting's own address may ask again: a copy from elsewhere
    // could otherwise have the Welcome sent to whoever it names.
    if (!SameEndpoint(found->second.address, from))
    {
        return Greeting::Elsewhere;
    }
    // Greeting again resets the silence but leaves hidden as it is; only a relayed report brings a
    // player back into view.
    found->second.lastHeard = now;
    // A spectator repeats its greeting to stay: its roster comes once, when
    // it proves its address.
    if (!found->second.spectator)
    {
        found->second.awaitsRoster = true;
    }
    return Greeting::Repeated;
}

void ClientTable::SetGreetingText(std::uint64_t id, const std::string& text)
{
    const auto entry = records.find(id);
    if (entry != records.end())
    {
        entry->second.greetingText = text;
    }
}

void ClientTable::Add(std::uint64_t id, const Platform::SocketAddress& from, std::uint32_t entityID,
                      std::uint32_t now, bool spectator)
{
    // For a known id try_emplace changes nothing: the report, token and flags stay, and the
    // spectator argument is ignored.
    const auto [entry, isNew] = records.try_emplace(id);
    // A spectator's place is its own, whatever its address: the IPs' new
    // ids and shares are the players'.
    if (isNew)
    {
        index[id] = &entry->second;
        entry->second.spectator = spectator;
        if (spectator)
        {
            ++spectators;
        }
        else
        {
            newIds.Added(from.address, now);
        }
    }
    else if (!entry->second.spectator && !SameIP(entry->second.address, from))
    {
        // Must run before record.address is overwritten below, which is the only note of the IP
        // the place was counted under.
        newIds.Removed(entry->second.address.address);
        newIds.Added(from.address, now);
    }
    ClientRecord& record = entry->second;
    record.address = from;
    record.entityID = entityID;
    record.lastHeard = now;
}

void ClientTable::SetCamera(std::uint64_t id, const Vector2<float>& camera)
{
    const auto found = records.find(id);
    if (found != records.end() && found->second.spectator)
    {
        found->second.hasCamera = true;
        found->second.camera = camera;
    }
}

bool ClientTable::ProveSpectator(std::uint64_t id)
{
    const auto found = records.find(id);
    // awaitsRoster starts true and is not set again for a spectator, so this succeeds once in the
    // life of its record.
    if (found == records.end() || !found->second.spectator || !found->second.awaitsRoster)
    {
        return false;
    }
    ClientRecord& record = found->second;
    record.answeredWelcome = true;
    record.provedAddress = true;
    record.awaitsRoster = false;
    return true;
}

ClientTable::ReportOutcome ClientTable::TakeReport(const Packet& received,
                                                   const Platform::SocketAddress& from,
                                                   std::uint32_t now, bool byToken)
{
    ReportOutcome outcome;
    const std::uint64_t id = received.GetHeader().clientID;
    const auto found = records.find(id);
    // By IP only: a client may send each report from a new socket. A
    // spectator has no avatar to report.
    if (found == records.end() || found->second.spectator ||
        (!byToken && !SameIP(found->second.address, from)))
    {
        return outcome;
    }
    ClientRecord& record = found->second;
    const std::uint32_t number = received.GetHeader().messageNumber;
    // The first report is taken whatever its number; later ones must be newer than the last one
    // taken.
    if (record.hasReport && !IsNewer(number, record.lastReportNumber))
    {
        // Leaves before lastHeard is touched, so repeats of an old report do not keep a silent
        // client in the table.
        outcome.result = Report::Stale;
        return outcome;
    }
    outcome.result = Report::Relayed;
    record.hasReport = true;
    record.lastReportNumber = number;
    record.lastReport.CopyFrom(received.Bytes(), Packet::kWireSize);
    // Has to follow the copy, which would otherwise put back whatever the sender wrote in this
    // field.
    record.lastReport.GetBody().playerUUID = id;
    record.lastHeard = now;

    if (received.GetBody().entityID == record.entityID)
    {
        record.answeredWelcome = true;
        // The port matters here, though not for relaying: a report from another port of the same
        // IP is relayed but leaves awaitsRoster set, so a later one from the greeting's port can
        // still prove the address. A token does not replace this check.
        if (record.awaitsRoster && SameEndpoint(record.address, from))
        {
            record.provedAddress = true;
            record.awaitsRoster = false;
            outcome.proves = true;
        }
    }
    // Read before the flag is cleared, so it is true only for the report that ends the hiding.
    outcome.returns = record.hidden;
    record.hidden = false;
    return outcome;
}

ClientTable::Parting ClientTable::Part(std::uint64_t id, const Platform::SocketAddress& from,
                                       Leaver& leaver, bool byToken)
{
    const auto found = records.find(id);
    if (found == records.end())
    {
        return Parting::NotConnected;
    }
    if (!byToken && !SameIP(found->second.address, from))
    {
        return Parting::Rejected;
    }
    // leaver is filled before Erase destroys the record, and left untouched on the other outcomes.
    leaver = LeaverOf(id, found->second);
    Erase(found);
    return Parting::Left;
}

void ClientTable::SetToken(std::uint64_t id, std::uint64_t token)
{
    const auto found = records.find(id);
    if (found != records.end())
    {
        found->second.token = token;
    }
}

ClientTable::Vouch ClientTable::CheckToken(std::uint64_t id, bool carried, std::uint64_t token)
{
    const auto found = records.find(id);
    if (found == records.end())
    {
        return Vouch::ByAddress;
    }
    ClientRecord& record = found->second;
    if (!carried)
    {
        // Missing tokens are accepted only until the client has returned its token once; after
        // that its address alone no longer suffices.
        return record.returnsToken ? Vouch::Refused : Vouch::ByAddress;
    }
    // A token where none was handed out proves nothing either.
    if (record.token == 0 || token != record.token)
    {
        return Vouch::Refused;
    }
    record.returnsToken = true;
    return Vouch::ByToken;
}

bool ClientTable::Move(std::uint64_t id, const Platform::SocketAddress& to, std::uint32_t now)
{
    const auto found = records.find(id);
    if (found == records.end())
    {
        return false;
    }
    ClientRecord& record = found->second;
    // A new port on the same IP costs nothing, and spectators were never counted, so both skip the
    // limits.
    if (!record.spectator && !SameIP(record.address, to))
    {
        // Asked before anything is changed: on refusal the old address, its count and the
        // unreachable mark all stay.
        if (!newIds.Allows(to.address, now))
        {
            return false;
        }
        newIds.Removed(record.address.address);
        newIds.Added(to.address, now);
    }
    record.address = to;
    record.unreachable = false;
    return true;
}

std::vector<ClientTable::Leaver> ClientTable::ClosePort(const Platform::SocketAddress& address,
                                                        std::uint32_t now)
{
    std::vector<Leaver> leavers;
    // Several clients may share one endpoint, so the walk does not stop at the first match. Erase
    // returns the next entry; the other branches must step forward themselves.
    for (auto entry = records.begin(); entry != records.end();)
    {
        ClientRecord& record = entry->second;
        if (!SameEndpoint(record.address, address))
        {
            ++entry;
            continue;
        }
        if (record.returnsToken)
        {
            // Marked once: more reports of the same port do not lengthen
            // the grace.
            if (!record.unreachable)
            {
                record.unreachable = true;
                record.unreachableSince = now;
            }
            ++entry;
            continue;
        }
        leavers.push_back(LeaverOf(entry->first, record));
        entry = Erase(entry);
    }
    return leavers;
}

void ClientTable::Reached(std::uint64_t id)
{
    const auto found = records.find(id);
    if (found != records.end())
    {
        // unreachableSince may stay stale, as it is read only while the mark is set and rewritten
        // when it is set anew.
        found->second.unreachable = false;
    }
}

std::vector<ClientTable::Leaver> ClientTable::RemoveUnreachable(std::uint32_t now)
{
    std::vector<Leaver> leavers;
    for (auto entry = records.begin(); entry != records.end();)
    {
        const ClientRecord& record = entry->second;
        // Unsigned difference: right across the clock's wrap-around.
        if (record.unreachable && now - record.unreachableSince > kUnreachableGraceMilliseconds)
        {
            // Marked 1000 ms before the clock wraps and checked at 2001, the difference is 3001
            // and the client goes; at 2000 it would stay.
            leavers.push_back(LeaverOf(entry->first, record));
            entry = Erase(entry);
        }
        else
        {
            ++entry;
        }
    }
    return leavers;
}

std::vector<ClientTable::Expired> ClientTable::Expire(std::uint32_t now)
{
    std::vector<Expired> expired;
    for (auto entry = records.begin(); entry != records.end();)
    {
        ClientRecord& record = entry->second;
        // Unsigned difference: right across the clock's wrap-around.
        const std::uint32_t silence = now - record.lastHeard;
        Expired change;
        // Taken before the branches below hide or erase the record: a player that times out is
        // reported with wasVisible true, one that is forgotten with false.
        change.leaver = LeaverOf(entry->first, record);
        if (record.spectator)
        {
            // Nothing of it stays in view: it goes at once.
            if (silence <= settings.timeoutMilliseconds)
            {
                ++entry;
                continue;
            }
            change.kind = Expiry::TimedOut;
            entry = Erase(entry);
        }
        else if (record.hidden)
        {
            // Silence is still measured from the last time heard, not from the hiding. With a
            // timeout of 5000 and a forget-after of 60000, a player is hidden by the first call
            // past 5000 and erased by the first past 60000. Each call takes a player one step at
            // most.
            if (silence <= settings.forgetAfterMilliseconds)
            {
                ++entry;
                continue;
            }
            change.kind = Expiry::Forgotten;
            entry = Erase(entry);
        }
        else
        {
            if (silence <= settings.timeoutMilliseconds)
            {
                ++entry;
                continue;
            }
            change.kind = Expiry::TimedOut;
            // A greeting nobody answered may have been sent in someone
            // else's name: it must not hold a place for long.
            if (record.answeredWelcome)
            {
                // The record stays, so the player keeps its place, token and last report and can
                // come back with a newer report.
                record.hidden = true;
                ++entry;
            }
            else
            {
                // Reported as TimedOut like a hidden player, though its record is gone; kind alone
                // does not tell the two apart.
                entry = Erase(entry);
            }
        }
        expired.push_back(change);
    }
    return expired;
}

ClientTable::Records::iterator ClientTable::Erase(Records::iterator entry)
{
    // Mirrors Add, which counted a spectator in spectators and a player under its IP; the address
    // must still be the one last counted.
    if (entry->second.spectator)
    {
        --spectators;
    }
    else
    {
        newIds.Removed(entry->second.address.address);
    }
    index.erase(entry->first);
    return records.erase(entry);
}
