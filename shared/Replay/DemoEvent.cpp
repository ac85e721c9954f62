/*
 * Maps message types to the kinds a recording holds, and copies an event by the kWireSize raw
 * bytes of its packet.
 */
#include "Replay/DemoEvent.h"

bool DemoEvent::KindOf(MessageType type, Kind& kind)
{
    // kind is left untouched for other types, so callers must check the result first.
    switch (type)
    {
    case MessageType::Hello:
        kind = Kind::Greeting;
        return true;
    case MessageType::PlayerPosition:
        kind = Kind::Report;
        return true;
    case MessageType::Disconnect:
        kind = Kind::Leave;
        return true;
    default:
        return false;
    }
}

DemoEvent::DemoEvent(const DemoEvent& other) : kind(other.kind), time(other.time)
{
    packet.CopyFrom(other.packet.Bytes(), Packet::kWireSize);
}

DemoEvent& DemoEvent::operator=(const DemoEvent& other)
{
    kind = other.kind;
    time = other.time;
    packet.CopyFrom(other.packet.Bytes(), Packet::kWireSize);
    return *this;
}
