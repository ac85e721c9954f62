#pragma once

#include <cstddef>
#include <cstdint>

// What the server program may be told at start; the defaults are the
// server's behaviour when it is told nothing.
struct ServerSettings
{
    int port = 15000;
    // Clients known at once; a greeting beyond it is turned away.
    std::size_t maxClients = 256;
    // Silence after which a client leaves the others' view.
    std::uint32_t timeoutMilliseconds = 30 * 1000;
    // Silence after which a client out of view is forgotten altogether.
    std::uint32_t forgetAfterMilliseconds = 600 * 1000;
};
