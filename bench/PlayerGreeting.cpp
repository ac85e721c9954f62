/*
 * Sends a Hello under a fresh message number, then reads replies for 100 ms before greeting again,
 * until a packet-sized datagram of type Welcome gives the entity ID or the deadline has passed.
 */
#include "PlayerGreeting.h"

#include "DatagramBatch.h"
#include "Net/MessageType.h"
#include "Net/Packet.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Where the type sits in the packet's wire layout.
constexpr int kTypeOffset = 24;
constexpr int kRepeatMilliseconds = 100;
constexpr int kPollMilliseconds = 5;
} // namespace

bool GreetUntilWelcomed(const PlayerSocket& socket, const Platform::SocketAddress& relay,
                        std::uint64_t id, std::uint32_t& nextNumber, Clock::time_point deadline,
                        std::uint32_t& entityID)
{
    unsigned char buffer[DatagramBatch::kBufferSize];
    while (Clock::now() < deadline)
    {
        Packet hello;
        hello.Init(id, MessageType::Hello, "hello", 0);
        // The counter is the caller's, so packets sent after the greeting carry on from the last
        // Hello's number.
        hello.GetHeader().messageNumber = nextNumber++;
        hello.StampChecksum();
        socket.Send(hello, relay);
        const Clock::time_point repeat =
            Clock::now() + std::chrono::milliseconds(kRepeatMilliseconds);
        while (Clock::now() < repeat)
        {
            const int length = socket.ReceiveWithin(buffer, sizeof(buffer), kPollMilliseconds);
            // The length is tested first: after a time-out (0), an error (-1) or a short datagram,
            // the type byte could be left over from an earlier one.
            if (length == Packet::kWireSize &&
                buffer[kTypeOffset] == static_cast<std::uint8_t>(MessageType::Welcome))
            {
                Packet welcome;
                welcome.CopyFrom(buffer, length);
                entityID = welcome.GetBody().entityID;
                return true;
            }
        }
    }
    return false;
}
