#pragma once

#include "Replay/DemoEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Packet;

// One entry of a chunk: a packet and when the Server received it, in as few
// bytes as keep every meaningful one (the padding and the message's trailing
// zeros are left out).
class DemoEntry
{
public:
    // Appends the entry; false, and nothing appended, for a packet that is
    // not a greeting, a report or a leave.
    static bool Encode(std::uint32_t time, const Packet& packet, std::vector<unsigned char>& out);

    enum class Result
    {
        Event,
        // An entry kind this reader does not know: skipped.
        Skipped,
        Damaged,
    };
    // Reads one entry from the start of data; used receives its length.
    static Result Decode(const unsigned char* data, std::size_t length, DemoEvent& out,
                         std::size_t& used);
};
