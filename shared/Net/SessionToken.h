#pragma once

#include "Record/RecordReader.h"

#include <cstdint>

class Packet;

// The secret the server hands a client in its Welcome and the client returns
// in every later datagram: only the client it was given to knows it, so a
// datagram that carries it comes from that client, from whatever address.
// It rides in the packet's extension record, in a section of its own: the
// token (64 bits) and a byte of flags.
struct SessionToken
{
    // Set when the datagram left from the client's long-lived socket, the
    // one it greeted from: only such a datagram may move the client.
    static constexpr std::uint8_t kFromLongLivedSocket = 0x01;

    // 0 is no token: the server never hands it out.
    std::uint64_t value = 0;
    std::uint8_t flags = 0;

    bool FromLongLivedSocket() const { return (flags & kFromLongLivedSocket) != 0; }

    // A fresh token from the system's secure random source; 0 when the system
    // has none to give.
    static std::uint64_t Draw();

    // Adds the token section to the packet's record, keeping every other
    // section there, or starts a record for it. False when it does not fit.
    bool WriteTo(Packet& packet) const;
    // Read when the record holds a well-formed token section; Absent when it
    // holds none (or there is no record); Malformed when the section, or the
    // record around it, does not hold together.
    static RecordReader::Result ReadFrom(const Packet& packet, SessionToken& out);
    static RecordReader::Result ReadRegion(const unsigned char* region, std::size_t capacity,
                                           SessionToken& out);
    // Zeroes every token section's payload in place, so that a copy of the
    // packet never carries the secret on; the frame stays as it was.
    static void Erase(Packet& packet);
};
