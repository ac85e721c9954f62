#pragma once

#include "Match/ScoreTable.h"
#include "Net/ReportExtension.h"
#include "Objects/PlayerRules.h"
#include "Util/Vector2.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class Packet;

// The match as this client plays it: the shots it fired and still repeats,
// the hits it took, the shots of others already spawned, and the tables the
// scoreboard is made from. Main thread only, but for the log lines, which
// the receive thread takes (TakeLogLines) to write into its log file, the
// one the client has. Times are milliseconds of the frame clock.
class Match : public PlayerRules
{
public:
    // Each shot is repeated in the reports this long after it was fired;
    // after a hit, too, the victim reports every frame this long.
    static constexpr std::uint32_t kRepeatTime = 250;
    // ... and in at least this many reports, however slow the frames: with a
    // fifth of the datagrams lost each way, about a third never arrive, and a
    // frame slower than kRepeatTime would otherwise carry a shot in one
    // report or none. Eight all lost: about 3 in 10,000. With one shot and
    // one report a frame, the section's 16 still hold every shot owed.
    static constexpr std::uint32_t kRepeatReports = 8;
    static constexpr std::uint32_t kInvulnerableTime = 1000;
    // A stop is reported every frame this long: a lost stop report would
    // leave the player's avatar further on, for the others, until it moves.
    static constexpr std::uint32_t kStopRepeatTime = 100;
    // Shots older than their lifetime are not spawned.
    static constexpr std::uint32_t kShotLifeTime = 3000;
    static constexpr float kShotSpeed = 300.0f;

    struct BoardRow
    {
        std::string name;
        std::uint32_t hitsScored = 0;
        std::uint32_t timesHit = 0;
        bool isLocal = false;
        // Milliseconds and per mille; ReportExtension::kUnknown when not known.
        std::uint16_t ping = ReportExtension::kUnknown;
        std::uint16_t loss = ReportExtension::kUnknown;
        // A spectator: listed after the players, without scores.
        bool isWatching = false;
    };

    static Match& Get();

    // The local player fired.
    void RecordShot(const Vector2<float>& spawn, const Vector2<float>& direction,
                    std::uint32_t now) override;
    // Writes the record into a position report of the local player.
    void FillReport(Packet& packet, std::uint32_t now);
    // Whether the local player should report this frame although it did not
    // move: it fires, was hit or has just stopped, and no move was reported
    // since the last frame. Once per frame; when true, the caller reports at
    // once.
    bool WantsFrameReport(std::uint32_t now);
    // A remote shot touched the local player. False while it cannot be hit.
    bool TakeHit(std::uint64_t shooter, std::uint32_t now);
    bool IsInvulnerable(std::uint32_t now) const;
    // Whether the local player should be drawn flashing.
    bool IsFlashing(std::uint32_t now) const override;

    // A report of another player with a record: its shots are spawned once,
    // where they are now, and its hit table is kept.
    void TakeRemoteRecord(std::uint64_t sender, const ReportExtension& record,
                          std::uint32_t arrival, std::uint32_t now);
    // Players in the match, as the receive thread learns of them.
    // Leaving (isPresent false) takes a spectator off the board too.
    void SetPresent(std::uint64_t player, const std::string& name, bool isPresent);
    // A spectator watches the match: on the board, in no count of players.
    void SetWatching(std::uint64_t spectator, const std::string& name);
    // This client watches instead of playing: its own row says so.
    void SetLocalWatching(bool isWatching) { isLocalWatching = isWatching; }

    // Without the local player's row for a viewer, who has none.
    std::vector<BoardRow> Board(bool withLocal = true) const;
    // Other players present.
    std::size_t PresentCount() const { return present.size(); }

    // On the console now, in the log with the receive thread's next batch.
    void WriteEvent(const std::string& line);

    // Lines for the log file, taken by the receive thread. Thread-safe.
    std::vector<std::string> TakeLogLines();
    // Back to the state of a fresh process (tests).
    void Reset();

private:
    Match() = default;

    struct LocalShot
    {
        ShotReport report;
        std::uint32_t timesSent = 0;
    };

    std::uint32_t nextShotID = 1;
    // Oldest first: a shot leaves once repeated long and often enough, or
    // when the section is full.
    std::deque<LocalShot> recentShots;
    bool hasFired = false;
    std::uint32_t lastShot = 0;
    bool hasBeenHit = false;
    std::uint32_t lastHit = 0;
    std::uint32_t reportsSinceHit = 0;
    std::uint32_t respawns = 0;
    // The own table in the order shooters first hit: a row keeps its place,
    // so the rotating slices stay in step.
    std::vector<HitCount> hitsTaken;
    std::size_t nextSlice = 0;
    // Reports sent since the last frame, moves alone: the report a frame
    // asked for (frameReportAsked) is no reason to skip the next frame's.
    std::uint32_t reportsSinceFrame = 0;
    bool frameReportAsked = false;
    bool reportedMoving = false;
    bool hasStopped = false;
    std::uint32_t stoppedAt = 0;

    // Shots already spawned, by shooter and id, with when they were seen.
    std::map<std::uint64_t, std::map<std::uint32_t, std::uint32_t>> spawnedShots;
    ScoreTable scores;
    std::map<std::uint64_t, std::string> present;
    std::map<std::uint64_t, std::string> watching;
    bool isLocalWatching = false;
    // What each other player last said of its link, by its own counter.
    struct RemoteLink
    {
        std::uint32_t counter = 0;
        std::uint16_t ping = ReportExtension::kUnknown;
        std::uint16_t loss = ReportExtension::kUnknown;
    };
    std::map<std::uint64_t, RemoteLink> links;

    std::mutex logMutex; // guards logLines
    std::vector<std::string> logLines;
};
