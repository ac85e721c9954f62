#pragma once

#include "Platform/PlatformSocket.h"

#include <memory>

// Room for several datagrams taken from one socket in one system call
// (Linux's recvmmsg), each in a buffer of its own, with its sender. Used by
// the benchmark's players and by the batched bare relay.
class DatagramBatch
{
public:
    static constexpr int kBufferSize = 1400;

    explicit DatagramBatch(int capacity);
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

private:
    struct Storage;
    int capacity;
    std::unique_ptr<Storage> storage;
};
