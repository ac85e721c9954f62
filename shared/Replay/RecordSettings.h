#pragma once

#include <cstdint>
#include <string>

// Where and how much a Server records.
struct RecordSettings
{
    // Empty: nothing is recorded, and no file is written.
    std::string folder;
    // A file that would grow past this is closed and a new one begun.
    std::uint64_t limitBytes = 256ULL * 1024 * 1024;
    // This port's recordings kept in the folder, the one being written
    // included; the oldest beyond go.
    std::uint32_t keep = 10;

    bool IsOn() const { return !folder.empty(); }
};
