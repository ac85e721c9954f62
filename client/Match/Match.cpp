/*
 * Keeps the client's side of a match: its shots, the hits it took, and what other clients report
 * about theirs. Local shots and hits are stored first and then repeated in several outgoing
 * reports, so that a lost packet does not lose them; FillReport writes each report, and
 * WantsFrameReport decides once a frame whether an extra one is owed. In the other direction
 * TakeRemoteRecord turns a received record into scores, link figures and flying shots. Board joins
 * both sides into the rows of the scoreboard. Of all this state, only the log lines are guarded by
 * a lock here.
 */
#include "Match/Match.h"

#include "Engine/AllocationFailure.h"
#include "Engine/CenterAnchor.h"
#include "Engine/GameObject.h"
#include "Engine/ZeroedAllocation.h"
#include "Managers/GameManager.h"
#include "Match/LinkQuality.h"
#include "Match/RemoteShot.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/Packet.h"
#include "Objects/Player.h"
#include "Platform/PlatformClock.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>

#include <iostream>

namespace
{
// Remote shots stand out from the local player's red ones.
const sf::Color kRemoteShotColor(255, 200, 0, 255);

// Five hex digits from the lowest 20 bits: 0xABCDEF becomes #bcdef. Higher bits are dropped, so
// two players can get the same short name.
std::string ShortID(std::uint64_t player)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (int shift = 16; shift >= 0; shift -= 4)
    {
        text += digits[(player >> shift) & 0xF];
    }
    return text;
}
} // namespace

Match& Match::Get()
{
    static Match match;
    return match;
}

void Match::Reset()
{
    nextShotID = 1;
    recentShots.clear();
    // The flags decide whether lastShot, lastHit and stoppedAt mean anything, which is why those
    // times are not cleared.
    hasFired = false;
    hasBeenHit = false;
    respawns = 0;
    hitsTaken.clear();
    nextSlice = 0;
    reportsSinceFrame = 0;
    frameReportAsked = false;
    reportedMoving = false;
    hasStopped = false;
    // A sender that resets numbers its shots from 1 again; identifiers kept from before would make
    // its new shots look like repeats.
    spawnedShots.clear();
    scores = ScoreTable();
    present.clear();
    watching.clear();
    links.clear();
    const std::lock_guard<std::mutex> lock(logMutex);
    logLines.clear();
}

void Match::RecordShot(const Vector2<float>& spawn, const Vector2<float>& direction,
                       std::uint32_t now)
{
    LocalShot shot;
    shot.report.id = nextShotID++;
    shot.report.spawn = spawn;
    shot.report.direction = direction;
    shot.report.fireTime = now;
    recentShots.push_back(shot);
    // The newest matter most: the oldest were repeated longest.
    while (recentShots.size() > ReportExtension::kMaxShots)
    {
        recentShots.pop_front();
    }
    hasFired = true;
    lastShot = now;
}

void Match::FillReport(Packet& packet, std::uint32_t now)
{
    // The oldest shot was sent most often: once it is done, look at the next.
    while (!recentShots.empty() && now - recentShots.front().report.fireTime > kRepeatTime &&
           recentShots.front().timesSent >= kRepeatReports)
    {
        recentShots.pop_front();
    }
    ReportExtension record;
    record.hasMotion = true;
    record.sendTime = now;
    const GameObject* player = GameManager::GetInstance()->GetPlayer();
    if (player != nullptr)
    {
        record.velocity = player->GetVelocity();
    }
    const bool moving = record.velocity != 0.0f;
    // Catches the first report that says the player stands still; its time starts the repeats of
    // the stop in WantsFrameReport.
    if (reportedMoving && !moving)
    {
        hasStopped = true;
        stoppedAt = now;
    }
    reportedMoving = moving;
    record.hasShots = !recentShots.empty();
    // By reference, because timesSent has to grow in the stored shot, where the clean-up above and
    // WantsFrameReport read it.
    for (LocalShot& shot : recentShots)
    {
        record.shots.push_back(shot.report);
        ++shot.timesSent;
    }
    record.hasHits = true;
    record.respawns = respawns;
    record.hitTableSize = static_cast<std::uint16_t>(hitsTaken.size());
    // The hit table goes out in slices, one per report, and starts over after its end. If a slice
    // held 4 rows, a table of 10 would go as rows 0 to 3, 4 to 7, 8 to 9, then from 0 again.
    if (nextSlice >= hitsTaken.size())
    {
        nextSlice = 0;
    }
    record.hitSliceStart = static_cast<std::uint16_t>(nextSlice);
    for (std::size_t row = nextSlice;
         row < hitsTaken.size() && record.hitSlice.size() < ReportExtension::kMaxHitSlice; ++row)
    {
        record.hitSlice.push_back(hitsTaken[row]);
    }
    nextSlice += record.hitSlice.size();
    LinkQuality& link = LinkQuality::Get();
    record.hasLink = true;
    record.ping = link.Ping(now);
    record.loss = link.Loss(now);
    // Sent also enters the report in the link history, so FillReport must run only for a packet
    // that is really sent; otherwise the entry would soon count as lost.
    record.linkCounter = link.Sent(now);
    record.WriteTo(packet);
    // A report that WantsFrameReport asked for is not counted. If it were, the next frame would
    // see it as sent and stay silent, and repeats would go out only every other frame.
    if (frameReportAsked)
    {
        frameReportAsked = false;
    }
    else
    {
        ++reportsSinceFrame;
    }
    ++reportsSinceHit;
}

bool Match::WantsFrameReport(std::uint32_t now)
{
    const bool sent = reportsSinceFrame > 0;
    // Reading the count clears it, so this is to be called once a frame: a second call would no
    // longer see the report that went out.
    reportsSinceFrame = 0;
    if (sent)
    {
        return false;
    }
    const GameObject* player = GameManager::GetInstance()->GetPlayer();
    // reportedMoving is what the last report said, so this is true while the others still believe
    // in a motion that has ended.
    const bool stopped = reportedMoving && player != nullptr && player->GetVelocity() == 0.0f;
    // The newest shot has been sent least often.
    const bool owesShots = !recentShots.empty() && recentShots.back().timesSent < kRepeatReports;
    // Reasons for an extra report: a shot or a hit that is recent or not yet repeated often
    // enough, a stop reported a short while ago, or a stop not reported at all. Moving again ends
    // the repeats of a stop.
    frameReportAsked =
        (hasFired && now - lastShot <= kRepeatTime) || owesShots ||
        (hasBeenHit && (now - lastHit <= kRepeatTime || reportsSinceHit < kRepeatReports)) ||
        (hasStopped && !reportedMoving && now - stoppedAt <= kStopRepeatTime) || stopped;
    return frameReportAsked;
}

bool Match::IsInvulnerable(std::uint32_t now) const
{
    return hasBeenHit && now - lastHit < kInvulnerableTime;
}

// Whole division cuts the time since the hit into steps of 100 ms: on from 0 to 99, off from 100
// to 199, on again from 200.
bool Match::IsFlashing(std::uint32_t now) const
{
    // Blinks through the time it cannot be hit.
    return IsInvulnerable(now) && ((now - lastHit) / 100) % 2 == 0;
}

bool Match::TakeHit(std::uint64_t shooter, std::uint32_t now)
{
    // Refused hits change nothing: those within the invulnerable time, and those that name this
    // client as the shooter.
    if (IsInvulnerable(now) || shooter == NetworkingComponentClient::clientID.load())
    {
        return false;
    }
    hasBeenHit = true;
    lastHit = now;
    // Starts the count of repeats anew, so that this hit too gets its share of reports.
    reportsSinceHit = 0;
    ++respawns;
    bool known = false;
    for (HitCount& row : hitsTaken)
    {
        if (row.shooter == shooter)
        {
            ++row.count;
            known = true;
        }
    }
    // A full table takes no new shooter, but the rows in it go on counting, and respawns has been
    // raised in either case.
    if (!known && hitsTaken.size() < ReportExtension::kMaxHitTable)
    {
        hitsTaken.push_back({shooter, 1});
    }
    WriteEvent("Player(TakeHit): Hit by player " + std::to_string(shooter) + ".");
    Player* player = dynamic_cast<Player*>(GameManager::GetInstance()->GetPlayer());
    if (player != nullptr)
    {
        player->Respawn();
    }
    return true;
}

void Match::TakeRemoteRecord(std::uint64_t sender, const ReportExtension& record,
                             std::uint32_t arrival, std::uint32_t now)
{
    // Hits and link figures come before the early return below, since a record without shots can
    // carry them too.
    if (record.hasHits)
    {
        scores.TakeSlice(sender, record.hitSlice);
    }
    if (record.hasLink)
    {
        // A counter that goes back is an old report's, or a forger's.
        const auto known = links.find(sender);
        // The signed difference orders counters across the wrap-around: 5 after 7 gives -2 and is
        // ignored, 1 after 4294967295 gives 2 and is taken.
        if (known == links.end() ||
            static_cast<std::int32_t>(record.linkCounter - known->second.counter) > 0)
        {
            links[sender] = {record.linkCounter, record.ping, record.loss};
        }
    }
    // The age of a shot is reckoned from sendTime, which FillReport sets together with hasMotion.
    if (!record.hasShots || !record.hasMotion)
    {
        return;
    }
    std::map<std::uint32_t, std::uint32_t>& seen = spawnedShots[sender];
    for (auto entry = seen.begin(); entry != seen.end();)
    {
        // Identifiers are remembered for longer than a shot lives, to recognise late repeats.
        // erase returns the entry after the removed one, so the walk goes on from a valid place.
        entry = now - entry->second > 2 * kShotLifeTime ? seen.erase(entry) : std::next(entry);
    }
    for (const ShotReport& shot : record.shots)
    {
        // Differences of one clock only: the sender's, then this client's.
        const std::uint32_t age = (record.sendTime - shot.fireTime) + (now - arrival);
        // Each shot arrives in several reports and must fly only once. The age limit also keeps
        // kShotLifeTime - age below from wrapping around.
        if (seen.count(shot.id) != 0 || age > kShotLifeTime)
        {
            continue;
        }
        // Noted before the allocation, so a shot whose allocation fails is not tried again when it
        // is repeated.
        seen[shot.id] = now;
        const float seconds = static_cast<float>(age) / 1000.0f;
        // Moves the shot to where it should be by now. Fired at 5000, sent at 5120 and handled 30
        // ms after arrival, it is 150 ms old: it starts 0.15 s of flight past its spawn point and
        // lives 0.15 s less.
        const Vector2<float> position = shot.spawn + shot.direction * (kShotSpeed * seconds);
        RemoteShot* projectile = NewZeroed<RemoteShot>(sender, shot.spawn);
        if (projectile == nullptr)
        {
            ReportFailedAllocation("RemoteShot");
            return;
        }
        projectile->Init(position, shot.direction, kShotSpeed,
                         static_cast<float>(kShotLifeTime - age) / 1000.0f);
        projectile->SetFillColor(kRemoteShotColor);
        GameManager::GetInstance()->SpawnGameObject(projectile);
        if (ProgramSettings::Get().shotLines)
        {
            WriteEvent("Match(RemoteShot): Shot " + std::to_string(shot.id) + " of player " +
                       std::to_string(sender) + ".");
        }
    }
}

void Match::SetPresent(std::uint64_t player, const std::string& name, bool isPresent)
{
    if (isPresent)
    {
        present[player] = name;
    }
    else
    {
        // The scores are left alone, so what the player reported before leaving stays in them.
        present.erase(player);
        links.erase(player);
        watching.erase(player);
    }
}

void Match::SetWatching(std::uint64_t spectator, const std::string& name)
{
    watching[spectator] = name;
}

std::vector<Match::BoardRow> Match::Board(bool withLocal) const
{
    const std::uint64_t self = NetworkingComponentClient::clientID.load();
    const std::uint32_t now = Platform::GetMilliseconds();
    // A copy, because the local table is added to it below while the stored scores stay unchanged.
    ScoreTable table = scores;
    std::map<std::uint64_t, std::uint32_t> own;
    for (const HitCount& row : hitsTaken)
    {
        own[row.shooter] = row.count;
    }
    std::vector<std::uint64_t> players;
    // A spectating client gets no row among the players, whatever withLocal says.
    if (withLocal && !isLocalWatching)
    {
        table.SetTable(self, own);
        players.push_back(self);
    }
    for (const auto& entry : present)
    {
        // Keeps this client from being listed twice should present hold it as well.
        if (entry.first != self)
        {
            players.push_back(entry.first);
        }
    }
    std::vector<BoardRow> board;
    for (const ScoreTable::Row& row : table.Board(players))
    {
        BoardRow line;
        const auto named = present.find(row.player);
        line.isLocal = row.player == self;
        if (line.isLocal)
        {
            const std::string& name = ProgramSettings::Get().playerName;
            line.name = name.empty() ? ShortID(row.player) : name;
            line.ping = LinkQuality::Get().Ping(now);
            line.loss = LinkQuality::Get().Loss(now);
        }
        else
        {
            line.name = named != present.end() && !named->second.empty() ? named->second
                                                                         : ShortID(row.player);
            // The others' figures are those they last reported themselves; before a first report
            // the row keeps its defaults.
            const auto link = links.find(row.player);
            if (link != links.end())
            {
                line.ping = link->second.ping;
                line.loss = link->second.loss;
            }
        }
        line.hitsScored = row.hitsScored;
        line.timesHit = row.timesHit;
        board.push_back(line);
    }
    // The spectators after the players, this client first when it is one.
    if (isLocalWatching)
    {
        BoardRow line;
        const std::string& name = ProgramSettings::Get().playerName;
        line.name = name.empty() ? ShortID(self) : name;
        line.isLocal = true;
        line.isWatching = true;
        board.push_back(line);
    }
    for (const auto& [spectator, name] : watching)
    {
        // This client's own spectator line comes only from the branch above, not from this map.
        if (spectator == self)
        {
            continue;
        }
        BoardRow line;
        line.name = name.empty() ? ShortID(spectator) : name;
        line.isWatching = true;
        board.push_back(line);
    }
    return board;
}

void Match::WriteEvent(const std::string& line)
{
    // Printed before the lock is taken, so a slow console does not hold up another thread that
    // wants the log.
    std::cout << line << std::endl;
    const std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(line + " \n");
}

std::vector<std::string> Match::TakeLogLines()
{
    const std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> lines;
    // The swap hands over the lines and empties the store under one lock, so each line is taken
    // once and none written meanwhile is lost.
    lines.swap(logLines);
    return lines;
}
