#pragma once

#include "Replay/DemoEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DemoReader;

// Hands out a recording's events in the order the Server received them,
// from the start or from a keyframe: what a player steps through as its
// clock runs. The reader must outlive it.
class DemoCursor
{
public:
    explicit DemoCursor(const DemoReader& reader);

    // Back to the first event.
    void Rewind();
    // Before playing from time: state receives the entries of the latest
    // keyframe at or before it, to apply at once on an empty match, and the
    // cursor goes on with the events that follow that keyframe (those before
    // time still to be applied, without waiting). With no keyframe that early,
    // state is empty and the cursor starts from the first event.
    void SeekTo(std::uint32_t time, std::vector<DemoEvent>& state);

    // The next event, not taken yet; null at the end.
    const DemoEvent* Peek();
    // Takes the next event; false at the end.
    bool Next(DemoEvent& out);

private:
    // Loads the next events chunk; false when there is none.
    bool LoadNext();

    const DemoReader& reader;
    std::size_t nextChunk = 0;
    std::vector<DemoEvent> events;
    std::size_t position = 0;
};
