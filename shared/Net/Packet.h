#pragma once

#include "Net/MessageType.h"
#include "Net/PacketBody.h"
#include "Net/PacketHeader.h"

#include <cstdint>

class LogsManager;

// The one record both programs exchange. Its memory is the 1056-byte wire
// layout itself (little-endian hosts only), so senders send its bytes as they
// are and receivers copy datagram bytes into it. It stays trivially copyable:
// copies that must carry the padding bytes go through CopyFrom or Bytes().
class Packet
{
public:
    static constexpr int kWireSize = 1056;

    Packet();

    // False, and nothing changes, on a packet that is already initialised.
    bool Init(std::uint64_t clientID, MessageType messageType, const char* message,
              std::uint32_t entityID);
    void Uninit();
    bool IsInitialized() const { return isInitialized; }

    PacketHeader& GetHeader() { return header; }
    const PacketHeader& GetHeader() const { return header; }
    PacketBody& GetBody() { return body; }
    const PacketBody& GetBody() const { return body; }

    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this); }
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }

    // Copies at most kWireSize bytes; the record's bytes beyond length keep
    // what they held before.
    void CopyFrom(const void* data, int length);

    // The check on receipt: sets header.checksum to 0, recomputes the
    // checksum and compares it with the one received, handed back.
    bool VerifyChecksum(std::uint64_t& receivedChecksum);
    // Zeroes header.checksum, then stores the checksum of the whole record.
    void StampChecksum();
    // StampChecksum on each of count packets, several hashed side by side.
    static void StampChecksums(Packet* packets, int count);
    // The same for copies of one packet that differ only in their message
    // number, as a relay stamps them: their checksums run side by side over
    // the bytes they share (CopyChecksums).
    static void StampCopyChecksums(Packet* copies, int count);

    // Appends the receive dump, one write per line, the message text escaped
    // (EscapedText).
    void WriteDump(LogsManager& logs, std::uint64_t receivedChecksum) const;

private:
    bool isInitialized;
    PacketHeader header;
    PacketBody body;
};
