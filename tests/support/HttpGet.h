#pragma once

#include <cstdint>
#include <string>

// A TCP port on loopback that nothing listens on: bound, read and let go.
std::uint16_t FreeTcpPort();
// Whether a TCP socket could be bound to the port on loopback a moment ago.
bool TcpPortIsFree(std::uint16_t port);

// What an HTTP server on this machine answers to one GET.
struct HttpAnswer
{
    int status = 0; // 0: no answer (no connection, or none in time)
    std::string body;
};

// GET path from 127.0.0.1:port, as HTTP/1.0 so that the server closes the
// connection after its answer; waits for it at most timeoutMilliseconds.
HttpAnswer HttpGet(std::uint16_t port, const std::string& path, int timeoutMilliseconds = 10000);
