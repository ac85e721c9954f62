/*
 * Walks the reader's chunks in order, holding one decoded events chunk at a time. Next copies what
 * Peek points to and steps on; Peek loads a further chunk once the current one is used up, which
 * is also the state Rewind and SeekTo leave behind.
 */
#include "Replay/DemoCursor.h"

#include "Replay/DemoFormat.h"
#include "Replay/DemoReader.h"

DemoCursor::DemoCursor(const DemoReader& reader) : reader(reader) {}

void DemoCursor::Rewind()
{
    nextChunk = 0;
    events.clear();
    position = 0;
}

void DemoCursor::SeekTo(std::uint32_t time, std::vector<DemoEvent>& state)
{
    Rewind();
    state.clear();
    const std::size_t keyframe = reader.KeyframeAtOrBefore(time);
    if (keyframe == DemoReader::kNone)
    {
        return;
    }
    state = reader.ReadChunk(keyframe);
    nextChunk = keyframe + 1;
}

bool DemoCursor::LoadNext()
{
    const std::vector<DemoReader::Chunk>& chunks = reader.Chunks();
    while (nextChunk < chunks.size())
    {
        const std::size_t index = nextChunk++;
        if (chunks[index].kind != DemoFormat::ChunkKind::Events)
        {
            continue;
        }
        events = reader.ReadChunk(index);
        position = 0;
        // A chunk that yields no events is passed over, so it does not look like the end.
        if (!events.empty())
        {
            return true;
        }
    }
    return false;
}

const DemoEvent* DemoCursor::Peek()
{
    if (position >= events.size() && !LoadNext())
    {
        return nullptr;
    }
    // The pointer holds only until another chunk is loaded or the cursor is rewound.
    return &events[position];
}

bool DemoCursor::Next(DemoEvent& out)
{
    const DemoEvent* event = Peek();
    if (event == nullptr)
    {
        return false;
    }
    out = *event;
    ++position;
    return true;
}
