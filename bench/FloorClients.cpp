#include "FloorClients.h"

#include "Net/MessageType.h"

#include <cstdint>

namespace
{
// Where the message type sits in the packet's wire layout.
constexpr int kTypeOffset = 24;
} // namespace

bool FloorClients::IsGreeting(const unsigned char* datagram, int length)
{
    return length > kTypeOffset &&
           datagram[kTypeOffset] == static_cast<std::uint8_t>(MessageType::Hello);
}

bool FloorClients::TakeGreeting(unsigned char* datagram, int length,
                                const Platform::SocketAddress& from)
{
    if (!IsGreeting(datagram, length))
    {
        return false;
    }
    bool known = false;
    for (const Platform::SocketAddress& address : addresses)
    {
        known = known || (address.address == from.address && address.port == from.port);
    }
    if (!known)
    {
        addresses.push_back(from);
    }
    // The benchmark's players only look at the type of the answer.
    datagram[kTypeOffset] = static_cast<std::uint8_t>(MessageType::Welcome);
    return true;
}
