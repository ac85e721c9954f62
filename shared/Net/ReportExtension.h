#pragma once

#include "Record/RecordReader.h"
#include "Util/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Packet;

// One shot as its shooter reports it. fireTime is on the shooter's clock.
struct ShotReport
{
    std::uint32_t id = 0;
    Vector2<float> spawn;
    Vector2<float> direction;
    std::uint32_t fireTime = 0;
};

// How many times the reporting player was hit by one shooter.
struct HitCount
{
    std::uint64_t shooter = 0;
    std::uint32_t count = 0;
};

// What this game's position reports carry in their record, decoded. Each
// section is optional; has* says which ones the record held. A section kind
// this reader does not know is skipped; a known one that breaks its bounds
// makes the whole record malformed, and nothing of it is used.
//
// A new section kind: a field here, a few lines in WriteTo, and a decoder in
// the table of ReportExtension.cpp. The frame (RecordReader) does not change.
struct ReportExtension
{
    // A shooter without cooldown fires up to 15 shots in the 250 ms each one
    // is repeated for; the cap leaves room for one more.
    static constexpr std::size_t kMaxShots = 16;
    // Rows of the hit table in one report; longer tables go in slices.
    static constexpr std::size_t kMaxHitSlice = 16;
    // Rows a table may claim to hold in all.
    static constexpr std::size_t kMaxHitTable = 4096;
    // A direction is a unit vector, or (0, 0); rounding allows a little more.
    static constexpr float kMaxDirectionLength = 1.001f;

    bool hasMotion = false;
    // Milliseconds on the sender's clock when the report left.
    std::uint32_t sendTime = 0;
    Vector2<float> velocity;

    bool hasShots = false;
    // Oldest first.
    std::vector<ShotReport> shots;

    bool hasHits = false;
    // Times the sender went back to the spawn centre after a hit.
    std::uint32_t respawns = 0;
    // Rows in the sender's whole table, and where this slice starts in it.
    std::uint16_t hitTableSize = 0;
    std::uint16_t hitSliceStart = 0;
    std::vector<HitCount> hitSlice;

    // The sender's own count of the reports it sent, this one included, and
    // its ping (milliseconds) and loss (per mille) as it measures them from
    // the copies the server sends it back; kUnknown when it cannot tell.
    static constexpr std::uint16_t kUnknown = 65535;
    static constexpr std::uint16_t kMaxPing = 60000;
    static constexpr std::uint16_t kMaxLoss = 1000;
    bool hasLink = false;
    std::uint32_t linkCounter = 0;
    std::uint16_t ping = kUnknown;
    std::uint16_t loss = kUnknown;

    // Writes the record after the first NUL of the packet's message. Shots
    // that do not fit are dropped oldest first. False when nothing fits.
    bool WriteTo(Packet& packet) const;

    // Absent leaves out untouched; Malformed resets it.
    static RecordReader::Result ReadFrom(const Packet& packet, ReportExtension& out);
    static RecordReader::Result ReadRegion(const unsigned char* region, std::size_t capacity,
                                           ReportExtension& out);

    // Where a record may go in a packet: after the text's first NUL, to the
    // end of the message field. Null when the text fills the field.
    static unsigned char* Region(Packet& packet, std::size_t& capacity);
    static const unsigned char* Region(const Packet& packet, std::size_t& capacity);
};
