#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

// This client's ping and loss, measured on its own reports: each carries its
// counter, and the server sends every report back to its sender too. The
// ping is the lowest round trip of the last kPingWindow; the loss the share
// of the reports sent kLossFrom to kLossTo ago that did not come back within
// kEchoLimit. An idle client reports every 2 s: both windows hold a few of
// its reports. The main thread counts what it sends, the receive thread what
// comes back; times are milliseconds of the one clock both read.
class LinkQuality
{
public:
    static constexpr std::uint32_t kPingWindow = 5000;
    static constexpr std::uint32_t kLossFrom = 1000;
    static constexpr std::uint32_t kLossTo = 6000;
    static constexpr std::uint32_t kEchoLimit = 1000;
    static constexpr std::uint16_t kUnknown = 65535;

    static LinkQuality& Get();

    // A report leaves now: its counter, counting from 1.
    std::uint32_t Sent(std::uint32_t now);
    // A copy of the report with that counter came back now; copies of one
    // report after the first, and counters never sent, change nothing.
    void Echoed(std::uint32_t counter, std::uint32_t now);
    // Milliseconds, or kUnknown when no report came back in the window.
    std::uint16_t Ping(std::uint32_t now) const;
    // Per mille, or kUnknown when no report was sent in the window.
    std::uint16_t Loss(std::uint32_t now) const;
    // A new match: nothing sent, nothing known.
    void Reset();

private:
    LinkQuality() = default;

    struct SentReport
    {
        std::uint32_t counter = 0;
        std::uint32_t sentAt = 0;
        bool echoed = false;
        std::uint32_t echoedAt = 0;
    };

    mutable std::mutex mutex; // guards everything below
    std::uint32_t lastCounter = 0;
    // In counter order, none older than kLossTo.
    std::deque<SentReport> sent;
};
