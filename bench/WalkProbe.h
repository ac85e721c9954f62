#pragma once

#include "Net/Packet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a walking player's report carries for the benchmark, in a section of
// the record of its own kind that the Server copies unchanged and clients
// skip: its send time, and which players stood near the sender and which
// far from it when it left (one bit per player each), so that every copy
// received says whether it was owed at once, and whether it is a far update.
class WalkProbe
{
public:
    explicit WalkProbe(int players);

    // The record's frame, once per report packet.
    bool Frame(Packet& report) const;
    // Before each send; near and far hold a byte per player, 0 or 1.
    void Put(Packet& report, std::uint64_t sendMicroseconds, const std::vector<std::uint8_t>& near,
             const std::vector<std::uint8_t>& far) const;

    struct Seen
    {
        std::uint64_t sendMicroseconds = 0;
        bool near = false;
        bool far = false;
    };
    // From a received copy, for the receiving player; false when the copy
    // carries no probe.
    bool Read(const unsigned char* datagram, int receiver, Seen& seen) const;

private:
    int players;
    std::size_t maskBytes;
    // Offsets in the datagram: the record's start, the payload's.
    std::size_t recordOffset = 0;
    std::size_t payloadOffset = 0;
};
