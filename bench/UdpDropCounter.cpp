#include "UdpDropCounter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

std::uint64_t UdpDropCounter::DroppedAt(const std::vector<std::uint16_t>& ports)
{
    std::ifstream file("/proc/net/udp");
    std::string line;
    std::getline(file, line); // the column names
    std::uint64_t dropped = 0;
    while (std::getline(file, line))
    {
        // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout
        // inode ref pointer drops", the address as hex IP:port.
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        if (!(fields >> slot >> local))
        {
            continue;
        }
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos)
        {
            continue;
        }
        const auto port =
            static_cast<std::uint16_t>(std::strtoul(local.substr(colon + 1).c_str(), nullptr, 16));
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
        {
            continue;
        }
        std::string field;
        std::string last;
        while (fields >> field)
        {
            last = field;
        }
        dropped += std::strtoull(last.c_str(), nullptr, 10);
    }
    return dropped;
}
