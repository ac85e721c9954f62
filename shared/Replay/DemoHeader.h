#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a recording says of itself before its first chunk.
struct DemoHeader
{
    // Milliseconds since 1970-01-01 00:00 UTC when the recording began; every
    // time in the chunks counts from here.
    std::uint64_t startTime = 0;
    std::uint16_t port = 0;
    // 0 by 0 when the Server played on an open plane.
    std::uint32_t arenaWidth = 0;
    std::uint32_t arenaHeight = 0;
    // The Server's title and the program's version; each cut to
    // DemoFormat::kLongestText bytes.
    std::string title;
    std::string version;

    std::vector<unsigned char> Encode() const;

    enum class Result
    {
        Read,
        // The bytes do not start with the magic.
        NotARecording,
        // A format version this reader does not know.
        NewerVersion,
        // Too short for its own length (a torn file), or its checksum fails.
        Damaged,
    };
    // size receives the header's length in bytes when Read.
    static Result Decode(const unsigned char* data, std::size_t length, DemoHeader& out,
                         std::size_t& size, std::uint16_t& version);
};
