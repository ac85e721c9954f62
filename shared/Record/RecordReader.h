#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Checks a record's frame and lists its sections, known kinds or not; what a
// section holds is its decoder's business. Nothing in the region is trusted:
// every length is checked against the region before anything is read.
class RecordReader
{
public:
    struct Section
    {
        std::uint8_t kind = 0;
        // Points into the region given to Read.
        const unsigned char* payload = nullptr;
        std::size_t length = 0;
    };

    enum class Result
    {
        // No magic there, or another version: not a record for this reader.
        Absent,
        // A record whose frame does not hold together: ignored whole.
        Malformed,
        Read,
    };

    // The sections of the record at the start of region, in order.
    static Result Read(const unsigned char* region, std::size_t capacity,
                       std::vector<Section>& sections);

    // The one section of a kind that a record may hold once, with a payload
    // of shortest to longest bytes. Read hands it back in section. Absent
    // when there is no record or it holds no section of the kind. Malformed
    // when the frame does not hold together, the kind comes twice (a reader
    // would have to choose between them), or its length is out of range;
    // section is changed only on Read.
    static Result FindOne(const unsigned char* region, std::size_t capacity, std::uint8_t kind,
                          std::size_t shortest, std::size_t longest, Section& section);
    static Result FindOne(const unsigned char* region, std::size_t capacity, std::uint8_t kind,
                          std::size_t length, Section& section)
    {
        return FindOne(region, capacity, kind, length, length, section);
    }
};
