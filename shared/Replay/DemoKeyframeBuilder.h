#pragma once

#include <cstdint>
#include <map>
#include <vector>

class Packet;

// Follows the match as the recording sees it and writes, on demand, a
// keyframe: for each present player its greeting, the reports that together
// hold its whole hits table (a long table comes in slices, one per report),
// and its newest report, which carries its shots still in flight. A viewer
// that takes these entries in order draws the match as it stood.
class DemoKeyframeBuilder
{
public:
    // Greetings, reports and leaves, as they are recorded; anything else is
    // ignored.
    void Take(std::uint32_t time, const Packet& packet);
    // Appends the keyframe chunk for this moment to out.
    void Build(std::uint32_t time, std::vector<unsigned char>& out) const;

    // The times kept count from a moment elapsed milliseconds later (a new
    // file's start); those before it become 0.
    void Rebase(std::uint32_t elapsed);

    std::size_t Players() const { return players.size(); }

private:
    struct PlayerState
    {
        // Encoded entries (DemoEntry); empty when none was seen.
        std::vector<unsigned char> greeting;
        std::vector<unsigned char> newestReport;
        std::uint32_t newestTime = 0;
        // The newest report holding each slice of the hits table, by where
        // the slice starts, with its time.
        std::map<std::uint16_t, std::pair<std::uint32_t, std::vector<unsigned char>>> hitSlices;
        std::uint16_t newestSliceStart = 0;
        bool newestHasHits = false;
    };

    // By player id; ordered, so that two builds of one state are the same
    // bytes.
    std::map<std::uint64_t, PlayerState> players;
};
