#pragma once

#include "Platform/PlatformSocket.h"

#include <cstdint>
#include <memory>

// Room for several datagrams taken from one socket in one system call
// (Linux's recvmmsg), each in a buffer of its own, with its sender. Used by
// the benchmark's players and by the batched bare relay.
class DatagramBatch
{
public:
    static constexpr int kBufferSize = 1400;

    // With arrival stamps, each datagram's control messages are read too:
    // the socket must have asked for them (PlayerSocket::AskArrivalStamps).
    explicit DatagramBatch(int capacity, bool arrivalStamps = false);
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Datagrams received into the batch: without waiting (0 when none is
    // queued), or waiting for the first and taking what else is queued.
    // -1 on any other error.
    int Receive(int descriptor, bool waitForOne);

    int Capacity() const { return capacity; }
    unsigned char* Data(int index);
    int Length(int index) const;
    const Platform::SocketAddress& Sender(int index) const;
    // When the datagram reached the socket's queue, in nanoseconds of the
    // real-time clock; 0 when it carried no stamp.
    std::uint64_t ArrivalNanoseconds(int index) const;

private:
    struct Storage;
    int capacity;
    bool arrivalStamps;
    std::unique_ptr<Storage> storage;
};
