#pragma once

#include <cstdint>
#include <vector>

namespace Platform
{
// The broadcast address of every IPv4 interface that is up, loopback left
// out, network byte order, each once; empty when the system lists none.
std::vector<std::uint32_t> InterfaceBroadcastAddresses();
} // namespace Platform
