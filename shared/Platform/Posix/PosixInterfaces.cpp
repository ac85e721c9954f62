/*
 * Walks the system's interface list once and collects the IPv4 broadcast addresses of interfaces
 * that are up, can broadcast and are not loopback. The results stay in network byte order, and a
 * failed query gives an empty list.
 */
#include "Platform/PlatformInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

std::vector<std::uint32_t> Platform::InterfaceBroadcastAddresses()
{
    std::vector<std::uint32_t> found;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
    {
        return found;
    }
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        const unsigned int flags = entry->ifa_flags;
        // The null test comes first because an interface can be listed without an address, and its
        // family could not be read then.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (flags & IFF_UP) == 0 || (flags & IFF_LOOPBACK) != 0 || (flags & IFF_BROADCAST) == 0 ||
            entry->ifa_broadaddr == nullptr)
        {
            continue;
        }
        sockaddr_in broadcast{};
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ifa_broadaddr), sizeof(broadcast),
                    reinterpret_cast<unsigned char*>(&broadcast));
        // Two interfaces in one subnet share a broadcast address, so the search below lists it
        // once.
        const std::uint32_t address = broadcast.sin_addr.s_addr;
        // An address set without its broadcast reads as 0.0.0.0.
        if (address != 0 && std::find(found.begin(), found.end(), address) == found.end())
        {
            found.push_back(address);
        }
    }
    ::freeifaddrs(interfaces);
    return found;
}
