/*
 * Keeps a short history of sent reports and works out ping and loss from it on demand. Sent hands
 * out the next counter and appends an entry, Echoed finds that entry and stamps it, and Ping and
 * Loss walk the history without changing it.
 */
#include "Match/LinkQuality.h"

#include <algorithm>

LinkQuality& LinkQuality::Get()
{
    static LinkQuality quality;
    return quality;
}

std::uint32_t LinkQuality::Sent(std::uint32_t now)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Unsigned differences: right across the clock's wrap-around.
    while (!sent.empty() && now - sent.front().sentAt > kLossTo)
    {
        sent.pop_front();
    }
    SentReport report;
    report.counter = ++lastCounter;
    report.sentAt = now;
    sent.push_back(report);
    return report.counter;
}

void LinkQuality::Echoed(std::uint32_t counter, std::uint32_t now)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Entries are appended in counter order, so a binary search works. The signed difference keeps
    // that order across the wrap-around: 4294967295 minus 1 reads as -2, hence earlier than 1.
    const auto found =
        std::lower_bound(sent.begin(), sent.end(), counter,
                         [](const SentReport& report, std::uint32_t wanted)
                         { return static_cast<std::int32_t>(report.counter - wanted) < 0; });
    if (found == sent.end() || found->counter != counter || found->echoed)
    {
        return;
    }
    found->echoed = true;
    found->echoedAt = now;
}

std::uint16_t LinkQuality::Ping(std::uint32_t now) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Starting at kUnknown gives that answer when nothing came back, and keeps the result within
    // 16 bits.
    std::uint32_t lowest = kUnknown;
    for (const SentReport& report : sent)
    {
        if (report.echoed && now - report.echoedAt <= kPingWindow)
        {
            lowest = std::min(lowest, report.echoedAt - report.sentAt);
        }
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(lowest, kUnknown));
}

std::uint16_t LinkQuality::Loss(std::uint32_t now) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    std::uint32_t counted = 0;
    std::uint32_t lost = 0;
    for (const SentReport& report : sent)
    {
        const std::uint32_t age = now - report.sentAt;
        // A report younger than kLossFrom may still be on its way, so it is not judged yet.
        if (age < kLossFrom || age > kLossTo)
        {
            continue;
        }
        ++counted;
        // An echo that took 1200 ms counts as lost, though Ping may still use it.
        if (!report.echoed || report.echoedAt - report.sentAt > kEchoLimit)
        {
            ++lost;
        }
    }
    if (counted == 0)
    {
        return kUnknown;
    }
    // 3 lost of 8 give 3000 / 8 = 375; fractions are cut off.
    return static_cast<std::uint16_t>(lost * 1000 / counted);
}

void LinkQuality::Reset()
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Counter and history go together: restarting at 1 behind old entries would break the order
    // the search relies on.
    lastCounter = 0;
    sent.clear();
}
