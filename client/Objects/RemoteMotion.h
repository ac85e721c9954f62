#pragma once

#include "Util/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// Where to draw a remote avatar, frame by frame, from the reports its owner
// sends. The avatar is drawn a little in the past, interpolated between the
// reports around that moment, so that loss and jitter do not show.
//
// Clocks are never compared across machines: a sender's times are mapped to
// the local clock by the smallest (arrival - send) seen from that sender, the
// fastest way a report took. The delay behind the newest report follows the
// jitter seen from that sender, and changes slowly enough that the drawn time
// never goes back. Past the newest report the avatar goes on along its last
// velocity (reports without a record tell none) for a while, then holds; a
// report that shows it went too far brings it back over a short time. Times
// are milliseconds of the local frame clock (wrapping 32-bit), positions
// world units. Main thread only.
class RemoteMotion
{
public:
    static constexpr double kMinDelay = 50.0;
    static constexpr double kMaxDelay = 200.0;
    static constexpr double kExtrapolationLimit = 100.0;
    static constexpr double kCorrectionTime = 100.0;
    // A jump this long is a teleport, not a walk: it is not interpolated.
    static constexpr float kSnapDistance = 100.0f;

    struct Report
    {
        Vector2<float> position;
        // Without a send time the report is placed by its arrival, and its
        // velocity is unknown: the avatar is not drawn past it.
        bool hasSendTime = false;
        std::uint32_t sendTime = 0;
        Vector2<float> velocity;
        // A change of the counter is a respawn: the avatar jumps.
        bool hasRespawns = false;
        std::uint32_t respawns = 0;
    };

    void Take(const Report& report, std::uint32_t arrival);
    // The position to draw at local time now; called once per frame, with
    // times that do not go back.
    Vector2<float> Sample(std::uint32_t now);

    bool HasReports() const { return !samples.empty(); }
    double Delay() const { return delay; }
    // The moment of the sender's clock the last Sample drew (the local
    // clock's, without send times).
    double DrawnSenderTime() const;
    bool IsCorrecting(std::uint32_t now) const;
    std::size_t Snaps() const { return snaps; }
    std::size_t Corrections() const { return corrections; }

private:
    struct Point
    {
        double time = 0.0; // local, since the first arrival
        Vector2<float> position;
        Vector2<float> velocity;
    };

    double Local(std::uint32_t time) const;
    Vector2<float> PositionAt(double time, bool& extrapolated) const;
    double TargetDelay() const;
    void Snap(const Point& sample);

    bool started = false;
    std::uint32_t firstArrival = 0;
    std::uint32_t firstSend = 0;
    bool hasSendTimes = false;
    // Smallest transit seen: local time = sender time + offset.
    double offset = 0.0;
    bool hasOffset = false;
    bool hasRespawns = false;
    std::uint32_t respawns = 0;

    std::deque<Point> samples;
    // How much later than the fastest each recent report came, and the
    // sender's time between consecutive reports on the move.
    std::deque<double> lateness;
    std::deque<double> intervals;

    double delay = 100.0;
    bool hasDrawn = false;
    double lastNow = 0.0;
    double drawnTime = 0.0;
    Vector2<float> drawn;
    bool drawnExtrapolated = false;

    Vector2<float> correction;
    double correctionStart = 0.0;
    std::size_t snaps = 0;
    std::size_t corrections = 0;
};
