#pragma once

#include "Platform/PlatformSocket.h"
#include "PlayerSocket.h"

#include <chrono>
#include <cstdint>

// A simulated player's greeting: a Hello every 100 ms until the Welcome
// comes; others' greetings relayed to the player meanwhile are passed over.
// False when no Welcome came before the deadline; entityID is the Welcome's
// (0 from a bare relay, which answers with the greeting itself).
bool GreetUntilWelcomed(const PlayerSocket& socket, const Platform::SocketAddress& relay,
                        std::uint64_t id, std::uint32_t& nextNumber,
                        std::chrono::steady_clock::time_point deadline, std::uint32_t& entityID);
