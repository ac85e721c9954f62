/*
 * Sorts arrivals by server number and checks each x against its two neighbours there.
 */
#include "RelayOrder.h"

#include "Net/MessageOrder.h"

#include <iterator>

bool RelayOrder::SentBefore::operator()(std::uint32_t a, std::uint32_t b) const
{
    return IsNewer(b, a);
}

bool RelayOrder::Take(std::uint32_t serverNumber, float x)
{
    const auto later = recent.lower_bound(serverNumber);
    bool inOrder = true;
    if (later != recent.end())
    {
        // An equal number also lands here, so a duplicate counts as late and fails.
        ++arrivedLate;
        inOrder = later->first != serverNumber && later->second >= x;
    }
    if (later != recent.begin() && std::prev(later)->second > x)
    {
        inOrder = false;
    }
    recent.emplace_hint(later, serverNumber, x);
    if (recent.size() > kWindow)
    {
        // The earliest sent goes, even if just added: 5 arriving after 46 to 109.
        recent.erase(recent.begin());
    }
    return inOrder;
}
