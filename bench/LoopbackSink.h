#pragma once

#include "Platform/PlatformSocket.h"
#include "Platform/PlatformThread.h"

#include <atomic>
#include <cstdint>

// A UDP socket on a loopback port of its own that a thread of its own empties
// as fast as datagrams come, counting them: where a benchmark's sends go, so
// that they neither pile up nor reach anyone else. Header only, so that any
// benchmark program can hold one.
class LoopbackSink
{
public:
    LoopbackSink() = default;
    ~LoopbackSink() { Close(); }
    LoopbackSink(const LoopbackSink&) = delete;
    LoopbackSink& operator=(const LoopbackSink&) = delete;

    // Binds 127.0.0.1 on a port the system picks and starts emptying it.
    bool Open()
    {
        if (Platform::SocketStartup() != 0)
        {
            return false;
        }
        started = true;
        socket = Platform::SocketOpen(Platform::SocketKind::Datagram);
        Platform::SocketAddress address{};
        address.family = Platform::kAddressFamilyIPv4;
        if (socket == Platform::kNoSocket ||
            Platform::AddressTextToIPv4("127.0.0.1", &address.address) != 1 ||
            !Platform::SocketBind(socket, address) || !Platform::SocketLocalAddress(socket, &bound))
        {
            return false;
        }
        reader = Platform::StartThread(&Empty, this);
        return reader != nullptr;
    }

    // Host order.
    int Port() const { return Platform::NetworkToHost16(bound.port); }
    std::uint64_t Received() const { return received.load(); }

    // Lets the reader take what is still queued (a second at most), then
    // stops it: a shut-down socket gives up what it holds.
    void Close()
    {
        if (reader != nullptr)
        {
            for (int wait = 0; wait < 1000; ++wait)
            {
                bool readable = false;
                if (Platform::SocketWaitReadable(&socket, &readable, 1, 0) <= 0)
                {
                    break;
                }
                Platform::SleepMilliseconds(1);
            }
            // The last datagram taken may not be counted yet.
            Platform::SleepMilliseconds(5);
            stopping.store(true);
            Platform::SocketShutdown(socket);
            Platform::JoinThread(reader);
            reader = nullptr;
        }
        if (socket != Platform::kNoSocket)
        {
            Platform::SocketClose(socket);
            socket = Platform::kNoSocket;
        }
        if (started)
        {
            Platform::SocketCleanup();
            started = false;
        }
    }

private:
    static void Empty(void* argument)
    {
        LoopbackSink& sink = *static_cast<LoopbackSink*>(argument);
        unsigned char buffer[1500];
        Platform::SocketAddress from{};
        while (!sink.stopping.load())
        {
            if (Platform::SocketReceiveFrom(sink.socket, buffer, sizeof(buffer), &from) > 0)
            {
                ++sink.received;
            }
        }
    }

    Platform::SocketHandle socket = Platform::kNoSocket;
    Platform::SocketAddress bound{};
    Platform::ThreadHandle reader = nullptr;
    bool started = false;
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> received{0};
};
