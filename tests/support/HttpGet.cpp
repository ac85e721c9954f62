/*
 * Small blocking TCP helpers for tests that talk to an HTTP server on loopback. Two of them probe
 * ports by binding a socket and closing it again; the third sends one GET, reads until the
 * connection ends and splits the answer into status and body.
 */
#include "HttpGet.h"

#include "Platform/PlatformSocket.h"
#include "UdpTestSocket.h"

#include <cstdlib>

std::uint16_t FreeTcpPort()
{
    // Binding to port 0 lets the system choose a free port, and the local address then tells which
    // one. The result is in host byte order, or 0 on failure.
    const Platform::SocketHandle probe = Platform::SocketOpen(Platform::SocketKind::Stream);
    Platform::SocketAddress address = LoopbackAddress(0);
    Platform::SocketAddress bound{};
    const bool found =
        Platform::SocketBind(probe, address) && Platform::SocketLocalAddress(probe, &bound);
    Platform::SocketClose(probe);
    return found ? Platform::NetworkToHost16(bound.port) : 0;
}

bool TcpPortIsFree(std::uint16_t port)
{
    const Platform::SocketHandle probe = Platform::SocketOpen(Platform::SocketKind::Stream);
    const bool bound = Platform::SocketBind(probe, LoopbackAddress(port));
    Platform::SocketClose(probe);
    return bound;
}

HttpAnswer HttpGet(std::uint16_t port, const std::string& path, int timeoutMilliseconds)
{
    HttpAnswer answer;
    const Platform::SocketHandle socket = Platform::SocketOpen(Platform::SocketKind::Stream);
    if (socket == Platform::kNoSocket)
    {
        return answer;
    }
    const std::string request =
        "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    std::string received;
    if (Platform::SocketConnect(socket, LoopbackAddress(port)) &&
        Platform::SocketSetReceiveTimeout(socket, timeoutMilliseconds) &&
        Platform::SocketSendTo(socket, request.data(), static_cast<int>(request.size()),
                               LoopbackAddress(port)) == static_cast<int>(request.size()))
    {
        char buffer[4096];
        for (;;)
        {
            const int length = Platform::SocketReceiveFrom(socket, buffer, sizeof(buffer), nullptr);
            // Zero means the server closed the connection, a negative length a failure or timeout.
            // Either way, what has arrived so far is parsed below.
            if (length <= 0)
            {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(length));
        }
    }
    Platform::SocketClose(socket);
    // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody"
    const std::size_t headerEnd = received.find("\r\n\r\n");
    const std::size_t space = received.find(' ');
    if (received.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos ||
        space == std::string::npos)
    {
        return answer;
    }
    // For "HTTP/1.1 200 OK" the first space is at index 8; atoi starts at 9 and stops after 200.
    answer.status = std::atoi(received.c_str() + space + 1);
    answer.body = received.substr(headerEnd + 4);
    return answer;
}
