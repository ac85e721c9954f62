/*
 * Drains a DemoCursor over the reader into one vector, until Next returns false.
 */
#include "RecordingEvents.h"

#include "Replay/DemoCursor.h"
#include "Replay/DemoReader.h"

std::vector<DemoEvent> AllEvents(const DemoReader& reader)
{
    std::vector<DemoEvent> events;
    DemoCursor cursor(reader);
    DemoEvent event;
    while (cursor.Next(event))
    {
        events.push_back(event);
    }
    return events;
}
