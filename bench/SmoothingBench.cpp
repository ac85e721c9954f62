// How a remote avatar looks through a bad network: one player's recorded
// walk, sent as the client sends its reports (every frame on the move and
// for 100 ms after it stops, a keep-alive every 2 s), through the lossy loopback proxy
// of the tests, then drawn at 60 frames a second as the receiving client
// drew it before (each report where it lands, as it arrives) and as it draws
// it now (RemoteMotion). Per profile: the drawn position's error against the
// true position at the sender time it is drawn for (p50, p99, world units);
// backward steps (the drawn position going back along the true path from a
// frame to the next, corrections apart); frames standing still while the
// player moves. The walk plays in real time: --walk-seconds=N (default 3,
// the short run of the test command).
#include "LossyProxy.h"
#include "Net/MessageOrder.h"
#include "Net/NetworkingComponent.h"
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Objects/RemoteMotion.h"
#include "UdpTestSocket.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double walkSeconds = 3.0;
constexpr double kFrame = 1000.0 / 60.0;
constexpr float kSpeed = 200.0f;
// The sender's clock starts far from the receiver's: only differences count.
constexpr std::uint32_t kSenderClockOrigin = 3000000000u;
constexpr std::uint64_t kSender = 0x5EED;

// The recorded walk: keys held for a while each, as a player walks.
struct Leg
{
    double milliseconds;
    float x;
    float y;
};
const Leg kLegs[] = {{700, 1, 0},  {500, 1, 1}, {300, 0, 0},  {600, 0, -1},
                     {400, -1, 0}, {250, 0, 0}, {500, -1, 1}, {450, 0, 1}};

// Position and velocity at a time of the walk, in ms since it began.
void WalkAt(double time, Vector2<float>& position, Vector2<float>& velocity)
{
    position = Vector2<float>(0.0f, 0.0f);
    velocity = Vector2<float>();
    double left = std::max(0.0, time);
    for (int round = 0;; ++round)
    {
        for (const Leg& leg : kLegs)
        {
            const double step = std::min(left, leg.milliseconds);
            const Vector2<float> legVelocity(leg.x * kSpeed, leg.y * kSpeed);
            position = position + legVelocity * static_cast<float>(step / 1000.0);
            if (left <= leg.milliseconds)
            {
                velocity = legVelocity;
                return;
            }
            left -= leg.milliseconds;
        }
    }
}

struct Arrival
{
    double at; // receiver's ms since the walk began
    Packet packet;
};

struct Profile
{
    const char* name;
    LossyProxy::Settings settings;
};

std::vector<Profile> Profiles()
{
    LossyProxy::Faults jitter;
    jitter.loss = 0.05;
    jitter.maxDelayMilliseconds = 40;
    LossyProxy::Faults reordering;
    reordering.loss = 0.2;
    reordering.reorder = 0.1;
    reordering.maxDelayMilliseconds = 10;
    std::vector<Profile> profiles(3);
    profiles[0] = {"clean", LossyProxy::BothWays(LossyProxy::Profile::Clean, 19)};
    profiles[1] = {"5% loss, 0-40 ms jitter", {jitter, jitter, 19}};
    profiles[2] = {"20% loss, reordering", {reordering, reordering, 19}};
    return profiles;
}

// Plays the walk through the proxy; what reached the far side, as it came.
std::vector<Arrival> SendWalk(const Profile& profile)
{
    UdpTestSocket receiver;
    UdpTestSocket sender;
    LossyProxy proxy(profile.settings);
    std::vector<Arrival> arrivals;
    if (!receiver.IsOpen() || !sender.IsOpen() || !proxy.Start(receiver.LocalAddress()))
    {
        return arrivals;
    }
    const Clock::time_point start = Clock::now();
    auto elapsed = [start]
    { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    bool sending = true;
    std::thread receiving(
        [&]
        {
            while (sending)
            {
                const std::vector<unsigned char> bytes = receiver.Receive(50);
                if (bytes.size() == static_cast<std::size_t>(Packet::kWireSize))
                {
                    Arrival arrival{elapsed(), Packet()};
                    arrival.packet.CopyFrom(bytes.data(), Packet::kWireSize);
                    arrivals.push_back(arrival);
                }
            }
        });

    std::uint32_t number = 0;
    bool wasMoving = false;
    double lastReport = -1e9;
    double stoppedAt = -1e9;
    const double walkEnd = walkSeconds * 1000.0;
    for (int frame = 0; frame * kFrame < walkEnd; ++frame)
    {
        std::this_thread::sleep_until(
            start + std::chrono::microseconds(static_cast<long long>(frame * kFrame * 1000.0)));
        const double now = elapsed();
        Vector2<float> position;
        Vector2<float> velocity;
        WalkAt(now, position, velocity);
        const bool moving = velocity.x != 0.0f || velocity.y != 0.0f;
        // The client's rule: every frame on the move and for 100 ms after
        // it stops, otherwise every 2 s.
        if (wasMoving && !moving)
        {
            stoppedAt = now;
        }
        wasMoving = moving;
        if (!moving && now - stoppedAt > 100.0 && now - lastReport < 2000.0)
        {
            continue;
        }
        lastReport = now;
        Packet packet;
        packet.Init(kSender, MessageType::PlayerPosition, "Player position update", 7);
        packet.GetBody().position = position;
        packet.GetBody().playerUUID = kSender;
        ReportExtension record;
        record.hasMotion = true;
        record.sendTime = kSenderClockOrigin + static_cast<std::uint32_t>(now);
        record.velocity = velocity;
        record.WriteTo(packet);
        packet.GetHeader().clientID = kSender;
        packet.GetHeader().messageNumber = ++number;
        packet.StampChecksum();
        sender.SendPacket(packet, proxy.Address());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sending = false;
    receiving.join();
    proxy.Stop();
    return arrivals;
}

struct Figures
{
    double p50 = 0.0;
    double p99 = 0.0;
    int backwardSteps = 0;
    int stillFrames = 0;
    int corrections = 0;
    int frames = 0;
};

struct Result
{
    Figures received;
    Figures smoothed;
    std::size_t arrived = 0;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

class Judge
{
public:
    void Frame(const Vector2<float>& drawn, double drawnFor, bool correcting)
    {
        Vector2<float> truth;
        Vector2<float> velocity;
        WalkAt(drawnFor, truth, velocity);
        const bool moving = velocity.x != 0.0f || velocity.y != 0.0f;
        if (hasLast && drawnFor >= 0.0 && drawnFor <= walkSeconds * 1000.0)
        {
            ++figures.frames;
            errors.push_back(std::hypot(drawn.x - truth.x, drawn.y - truth.y));
            const Vector2<float> step = drawn - last;
            const float along = step.x * velocity.x + step.y * velocity.y;
            if (correcting && (step.x != 0.0f || step.y != 0.0f))
            {
                ++figures.corrections;
            }
            else if (along < -0.01f)
            {
                ++figures.backwardSteps;
            }
            if (moving && step.x == 0.0f && step.y == 0.0f)
            {
                ++figures.stillFrames;
            }
        }
        last = drawn;
        hasLast = true;
    }

    Figures Done()
    {
        figures.p50 = Percentile(errors, 0.5);
        figures.p99 = Percentile(errors, 0.99);
        return figures;
    }

private:
    Figures figures;
    std::vector<double> errors;
    Vector2<float> last;
    bool hasLast = false;
};

Result Judge(const std::vector<Arrival>& arrivals)
{
    Result result;
    result.arrived = arrivals.size();
    class Judge received;
    class Judge smoothed;
    RemoteMotion motion;
    bool hasNumber = false;
    std::uint32_t lastNumber = 0;
    bool hasShown = false;
    Vector2<float> shown;
    double shownFor = 0.0;
    std::size_t next = 0;
    const double end = walkSeconds * 1000.0 + 300.0;
    for (double frame = 0.0; frame < end; frame += kFrame)
    {
        for (; next < arrivals.size() && arrivals[next].at <= frame; ++next)
        {
            const Packet& packet = arrivals[next].packet;
            // The client's own rule: a report not newer than the last is dropped.
            const std::uint32_t number = packet.GetHeader().messageNumber;
            if (hasNumber && !IsNewer(number, lastNumber))
            {
                continue;
            }
            hasNumber = true;
            lastNumber = number;
            ReportExtension record;
            ReportExtension::ReadFrom(packet, record);
            shown = packet.GetBody().position;
            shownFor = static_cast<double>(record.sendTime - kSenderClockOrigin);
            hasShown = true;
            RemoteMotion::Report report;
            report.position = packet.GetBody().position;
            report.hasSendTime = true;
            report.sendTime = record.sendTime;
            report.velocity = record.velocity;
            motion.Take(report, static_cast<std::uint32_t>(frame));
        }
        if (!hasShown)
        {
            continue;
        }
        received.Frame(shown, shownFor, false);
        const std::uint32_t now = static_cast<std::uint32_t>(frame);
        const Vector2<float> drawn = motion.Sample(now);
        smoothed.Frame(drawn, motion.DrawnSenderTime() - kSenderClockOrigin,
                       motion.IsCorrecting(now));
    }
    result.received = received.Done();
    result.smoothed = smoothed.Done();
    return result;
}

std::vector<std::string> table;

void Report(benchmark::State& state, const char* way, const Figures& figures)
{
    state.counters[std::string(way) + "_p50"] = figures.p50;
    state.counters[std::string(way) + "_p99"] = figures.p99;
    state.counters[std::string(way) + "_back"] = figures.backwardSteps;
    state.counters[std::string(way) + "_still"] = figures.stillFrames;
}

void BM_RemoteAvatar(benchmark::State& state)
{
    const Profile profile = Profiles()[static_cast<std::size_t>(state.range(0))];
    Result result;
    for (auto _ : state)
    {
        result = Judge(SendWalk(profile));
    }
    state.SetLabel(profile.name);
    Report(state, "received", result.received);
    Report(state, "smoothed", result.smoothed);
    char line[256];
    for (const auto& [way, figures] : {std::make_pair("as received", result.received),
                                       std::make_pair("smoothed", result.smoothed)})
    {
        std::snprintf(line, sizeof(line),
                      "| %-24s | %-11s | %7.2f | %7.2f | %5d | %5d | %5d | %6d |", profile.name,
                      way, figures.p50, figures.p99, figures.backwardSteps, figures.corrections,
                      figures.stillFrames, figures.frames);
        table.push_back(line);
    }
}
BENCHMARK(BM_RemoteAvatar)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int index = 0; index < argc; ++index)
    {
        const std::string argument = argv[index];
        const std::string option = "--walk-seconds=";
        if (argument.rfind(option, 0) == 0)
        {
            walkSeconds =
                std::max(1.0, std::min(600.0, std::atof(argument.c_str() + option.size())));
            continue;
        }
        arguments.push_back(argv[index]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nWalk of %.0f s, frames every %.1f ms\n", walkSeconds, kFrame);
    std::printf("| profile                  | drawn       | err p50 | err p99 | back  | corr  | "
                "still | frames |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const std::string& line : table)
    {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
