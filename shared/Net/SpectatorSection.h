#pragma once

#include "Record/RecordReader.h"
#include "Util/Vector2.h"

class Packet;

// Marks a greeting as a spectator's: someone who watches the match without an
// avatar. A spectator's Hello carries it (and repeats that Hello to stay
// alive), a server that takes spectators puts it in the Welcome it answers
// with, and the server relays the spectator's Hello, section and all, only to
// clients that would draw no avatar for it.
//
// The camera is where the spectator looks, in world units, when it knows: a
// server that relays by nearness treats the spectator as a player placed
// there. A Welcome's section carries none.
struct SpectatorSection
{
    bool hasCamera = false;
    Vector2<float> camera{0.0f, 0.0f};

    // Adds the section to the packet's record, keeping every other section
    // there, or starts a record for it. False when it does not fit.
    bool WriteTo(Packet& packet) const;
    // Read when the record holds a well-formed spectator section. Absent when
    // there is none. Malformed when the section has the wrong length, comes
    // twice, has unknown flags, a camera that is not a finite coordinate within the
    // record's bounds, or the
    // frame does not hold together. out is changed only on Read.
    static RecordReader::Result ReadFrom(const Packet& packet, SpectatorSection& out);
};
