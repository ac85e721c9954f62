#include "Objects/RemoteMotion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr std::size_t kKeptSamples = 64;
constexpr std::size_t kKeptStatistics = 32;
// Reports further apart than this were not sent on the move (a keep-alive).
constexpr double kMovingInterval = 250.0;
// How fast the delay may change: a quarter of the time that passes, so the
// drawn time always moves forward.
constexpr double kDelaySlew = 0.25;
// A correction smaller than this is not worth counting.
constexpr float kCorrectionThreshold = 0.5f;

double Percentile(std::deque<double> values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t index = static_cast<std::size_t>(fraction * (sorted.size() - 1) + 0.5);
    return sorted[index];
}

float Distance(const Vector2<float>& a, const Vector2<float>& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void Keep(std::deque<double>& values, double value)
{
    values.push_back(value);
    if (values.size() > kKeptStatistics)
    {
        values.pop_front();
    }
}
} // namespace

double RemoteMotion::Local(std::uint32_t time) const
{
    return static_cast<double>(static_cast<std::int32_t>(time - firstArrival));
}

void RemoteMotion::Snap(const Point& sample)
{
    samples.clear();
    samples.push_back(sample);
    correction = Vector2<float>();
    ++snaps;
}

void RemoteMotion::Take(const Report& report, std::uint32_t arrival)
{
    if (!started)
    {
        started = true;
        firstArrival = arrival;
        firstSend = report.sendTime;
        hasSendTimes = report.hasSendTime;
    }
    Point sample;
    sample.position = report.position;
    sample.velocity = report.velocity;
    const double arrivedAt = Local(arrival);
    if (report.hasSendTime && hasSendTimes)
    {
        const double sent =
            static_cast<double>(static_cast<std::int32_t>(report.sendTime - firstSend));
        const double transit = arrivedAt - sent;
        if (!hasOffset || transit < offset)
        {
            offset = transit;
            hasOffset = true;
        }
        sample.time = sent + offset;
        Keep(lateness, transit - offset);
    }
    else
    {
        // No velocity either: one guessed from arrival times is as wrong as
        // the jitter (two reports arriving together make it huge), and going
        // on along it overshoots, so the next report would pull the avatar
        // back. Without one the avatar holds at the newest report.
        sample.time = arrivedAt;
        sample.velocity = Vector2<float>();
    }

    const bool respawned = report.hasRespawns && hasRespawns && report.respawns != respawns;
    if (report.hasRespawns)
    {
        hasRespawns = true;
        respawns = report.respawns;
    }
    if (samples.empty() || respawned ||
        Distance(sample.position, samples.back().position) > kSnapDistance)
    {
        Snap(sample);
        return;
    }
    // Overtaken on the way and already drawn past, or older than all the
    // avatar was drawn from: it would only pull the avatar back. The newest
    // report always counts, late or not: it says where the avatar stopped.
    const bool isOlder = sample.time < samples.back().time;
    if (isOlder && hasDrawn && (sample.time <= drawnTime || sample.time < samples.front().time))
    {
        return;
    }
    // Older than the newest (overtaken on the way): put in its place.
    auto place = samples.end();
    while (place != samples.begin() && std::prev(place)->time > sample.time)
    {
        --place;
    }
    // Two reports for one moment (placed by arrival in the same
    // millisecond): the later one is the newer news.
    if (place != samples.begin() && std::prev(place)->time == sample.time)
    {
        *std::prev(place) = sample;
        return;
    }
    const bool isNewest = place == samples.end();
    if (isNewest)
    {
        const double interval = sample.time - samples.back().time;
        if (interval < kMovingInterval)
        {
            Keep(intervals, interval);
        }
    }
    samples.insert(place, sample);
    while (samples.size() > kKeptSamples)
    {
        samples.pop_front();
    }

    // The avatar was drawn past the last report it had; this one says where
    // it really was at that time.
    if (isNewest && hasDrawn && drawnExtrapolated)
    {
        bool extrapolated = false;
        const Vector2<float> truth = PositionAt(drawnTime, extrapolated);
        const Vector2<float> error = drawn - truth;
        if (std::hypot(error.x, error.y) > kCorrectionThreshold)
        {
            correction = error;
            correctionStart = lastNow;
            ++corrections;
        }
    }
}

double RemoteMotion::TargetDelay() const
{
    // Enough to hold a report on each side of the drawn time through the
    // usual lateness and a lost report or two.
    const double interval = intervals.empty() ? 16.0 : Percentile(intervals, 0.5);
    const double target = Percentile(lateness, 0.95) + 4.0 * interval + 5.0;
    return std::min(kMaxDelay, std::max(kMinDelay, target));
}

Vector2<float> RemoteMotion::PositionAt(double time, bool& extrapolated) const
{
    extrapolated = false;
    if (samples.empty())
    {
        return Vector2<float>();
    }
    if (time <= samples.front().time)
    {
        return samples.front().position;
    }
    const Point& newest = samples.back();
    if (time >= newest.time)
    {
        // Standing still (or unknown velocity) cannot overshoot: nothing to
        // correct when the next report comes.
        extrapolated =
            time > newest.time && (newest.velocity.x != 0.0f || newest.velocity.y != 0.0f);
        const double ahead = std::min(time - newest.time, kExtrapolationLimit);
        return newest.position + newest.velocity * static_cast<float>(ahead / 1000.0);
    }
    auto after =
        std::upper_bound(samples.begin(), samples.end(), time,
                         [](double value, const Point& sample) { return value < sample.time; });
    const Point& before = *std::prev(after);
    const double span = after->time - before.time;
    const float t = static_cast<float>((time - before.time) / span);
    return before.position + (after->position - before.position) * t;
}

Vector2<float> RemoteMotion::Sample(std::uint32_t now)
{
    if (samples.empty())
    {
        return Vector2<float>();
    }
    const double local = Local(now);
    const double target = TargetDelay();
    if (!hasDrawn)
    {
        delay = target;
    }
    else
    {
        const double step = std::max(0.0, local - lastNow) * kDelaySlew;
        delay = std::max(delay - step, std::min(delay + step, target));
    }
    double time = local - delay;
    // Never back in time, even when a snap put the newest report behind.
    if (hasDrawn && time < drawnTime)
    {
        time = drawnTime;
    }
    bool extrapolated = false;
    Vector2<float> position = PositionAt(time, extrapolated);
    if (IsCorrecting(now))
    {
        const float left = static_cast<float>(1.0 - (local - correctionStart) / kCorrectionTime);
        position = position + correction * left;
    }
    hasDrawn = true;
    lastNow = local;
    drawnTime = time;
    drawn = position;
    drawnExtrapolated = extrapolated;
    return position;
}

double RemoteMotion::DrawnSenderTime() const
{
    const double origin = hasSendTimes ? firstSend : firstArrival;
    return origin + drawnTime - offset;
}

bool RemoteMotion::IsCorrecting(std::uint32_t now) const
{
    if (correction.x == 0.0f && correction.y == 0.0f)
    {
        return false;
    }
    const double elapsed = Local(now) - correctionStart;
    return elapsed >= 0.0 && elapsed < kCorrectionTime;
}
