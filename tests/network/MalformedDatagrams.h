#pragma once

#include "Net/Packet.h"

#include <random>
#include <vector>

// The datagrams a broken peer or an attacker sends among a client's reports,
// each made from the report the client would send at that moment.
class MalformedDatagrams
{
public:
    enum class Kind
    {
        RandomBytes,      // 1 to 1400 bytes of noise
        WrongChecksum,    // the report with one byte changed
        Short,            // the report cut to 0 to 1051 bytes
        Long,             // the report followed by junk, up to 2000 bytes in all
        UnknownType,      // a valid packet of a type with no meaning
        ForgedHello,      // the client's greeting, from another loopback address
        ForgedReport,     // the client's report, far behind, from another address
        ForgedDisconnect, // the client's leaving, from another address
    };
    static constexpr int kKinds = 8;

    static const char* Name(Kind kind);
    // Sent from an address the client never greeted from.
    static bool IsForged(Kind kind);
    // The server takes the first 1056 bytes of a long datagram: a valid
    // report that it relays like any other.
    static bool CarriesReport(Kind kind) { return kind == Kind::Long; }

    static std::vector<unsigned char> Make(Kind kind, const Packet& report, std::mt19937& random);
};
