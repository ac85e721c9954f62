/*
 * A single-threaded UDP relay on loopback: each datagram is received, then either answered as a
 * greeting or sent on to every address the client table holds, one send call apiece.
 */
#include "PlainRelay.h"

#include "DatagramBatch.h"
#include "FloorClients.h"
#include "Platform/PlatformSocket.h"
#include "RelayFloorLines.h"

#include <iostream>

// Takes the port in host order; returns 1 if the socket can't be opened or bound, otherwise loops
// until the process ends.
int PlainRelay::Run(std::uint16_t port)
{
    Platform::SocketStartup();
    const Platform::SocketHandle socket = Platform::SocketOpen(Platform::SocketKind::Datagram);
    Platform::SocketAddress address{};
    address.family = Platform::kAddressFamilyIPv4;
    address.port = Platform::HostToNetwork16(port);
    Platform::AddressTextToIPv4("127.0.0.1", &address.address);
    if (socket == Platform::kNoSocket || !Platform::SocketBind(socket, address))
    {
        std::cerr << RelayFloorLines::kBindFailed << Platform::SocketLastError() << std::endl;
        return 1;
    }
    // Printed only once the bind has succeeded, and flushed, so a reader of this line can start
    // sending.
    std::cout << RelayFloorLines::kWaiting << std::endl;

    FloorClients clients;
    unsigned char buffer[DatagramBatch::kBufferSize];
    for (;;)
    {
        Platform::SocketAddress from{};
        const int length = Platform::SocketReceiveFrom(socket, buffer, sizeof(buffer), &from);
        // Failed receives and empty datagrams are both skipped, so neither ends the loop.
        if (length <= 0)
        {
            continue;
        }
        if (clients.TakeGreeting(buffer, length, from))
        {
            // A greeting goes back to its sender alone and is not relayed.
            Platform::SocketSendTo(socket, buffer, length, from);
            continue;
        }
        // With 64 addresses held, one report costs 64 sends before the next receive.
        for (const Platform::SocketAddress& to : clients.Addresses())
        {
            Platform::SocketSendTo(socket, buffer, length, to);
        }
    }
}
