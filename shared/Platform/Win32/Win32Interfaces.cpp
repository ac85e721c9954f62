/*
 * Works out the IPv4 broadcast address of each subnet the machine is on from the adapters' unicast
 * addresses and prefix lengths. Adapters that are down or loopback are skipped, duplicates are
 * dropped, and the results are in network byte order. A failed query gives an empty list.
 */
#include "Platform/PlatformInterfaces.h"

// The Winsock headers must come before the ones that build on them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <algorithm>

std::vector<std::uint32_t> Platform::InterfaceBroadcastAddresses()
{
    std::vector<std::uint32_t> found;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starting from the overflow code lets the loop make its first call.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls: asked again with the size
    // the system gave.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt)
    {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
    {
        return found;
    }
    for (const IP_ADAPTER_ADDRESSES* adapter =
             reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next)
    {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
        {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next)
        {
            const SOCKADDR* socketAddress = unicast->Address.lpSockaddr;
            // A prefix of 0 would shift a 32-bit value by 32 below, which is undefined, and a
            // prefix of 32 leaves no host bits to broadcast to.
            if (socketAddress == nullptr || socketAddress->sa_family != AF_INET ||
                unicast->OnLinkPrefixLength == 0 || unicast->OnLinkPrefixLength >= 32)
            {
                continue;
            }
            const std::uint32_t address =
                reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr.s_addr;
            const ULONG hostBits = 32 - unicast->OnLinkPrefixLength;
            // A prefix of 24 leaves 8 host bits, so the mask is 255 and the last octet becomes
            // 255. The mask is swapped to network order because the address already is.
            const std::uint32_t hostMask = htonl((1UL << hostBits) - 1);
            const std::uint32_t broadcast = address | hostMask;
            if (std::find(found.begin(), found.end(), broadcast) == found.end())
            {
                found.push_back(broadcast);
            }
        }
    }
    return found;
}
