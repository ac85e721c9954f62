/*
 * Tests the packet's fixed wire form and the 64-bit checksum that protects it. Checksums are
 * checked against worked constants and a plain reference loop, first one at a time, then for the
 * routines that handle several records together, which must give the same sums. The layout tests
 * read raw bytes at fixed offsets, so they fail if a field moves. The rest follow a packet from
 * Init through copying and verifying to the text dump, where verifying takes the checksum out of
 * the header and the dump is handed it as an argument.
 */
#include "Net/Packet.h"
#include "CapturedOutput.h"
#include "Logs/LogsManager.h"
#include "Net/CopyChecksums.h"
#include "Net/NetworkingComponent.h"
#include "TempDirectory.h"
#include "UdpTestSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
std::uint64_t Checksum(const std::string& bytes)
{
    return Vorn::NetworkingComponent::ComputeChecksum(bytes.data(), static_cast<int>(bytes.size()));
}

// Little-endian value of the wire bytes at an offset.
std::uint64_t ReadWire(const Packet& packet, int offset, int size)
{
    std::uint64_t value = 0;
    // Starts at the highest offset, since the last byte is the most significant: the bytes 44 43
    // 42 41 read as 0x41424344.
    for (int index = size - 1; index >= 0; --index)
    {
        value = (value << 8) | packet.Bytes()[offset + index];
    }
    return value;
}

// The number is set by hand because the expected checksum constants below hold for exactly these
// field values.
Packet HelloExample()
{
    Packet packet;
    packet.Init(1, MessageType::Hello, "hello", 0);
    packet.GetHeader().messageNumber = 1;
    return packet;
}
} // namespace

TEST(Checksum, IsZeroForNoBytes)
{
    const char data[] = "abc";
    // Null data, a zero length and a negative length each give 0, not the offset basis that a
    // plain loop would return for no input.
    EXPECT_EQ(Vorn::NetworkingComponent::ComputeChecksum(nullptr, 0), 0u);
    EXPECT_EQ(Vorn::NetworkingComponent::ComputeChecksum(nullptr, 3), 0u);
    EXPECT_EQ(Vorn::NetworkingComponent::ComputeChecksum(data, 0), 0u);
    EXPECT_EQ(Vorn::NetworkingComponent::ComputeChecksum(data, -1), 0u);
}

TEST(Checksum, MatchesTheWorkedExamples)
{
    EXPECT_EQ(Checksum("abc"), 0xe71fa2190541574bULL);
    // A single byte: offset basis XOR b, times the prime.
    EXPECT_EQ(Checksum(std::string(1, '\xff')), (0xcbf29ce484222325ULL ^ 0xff) * 0x100000001b3ULL);

    Packet packet = HelloExample();
    packet.StampChecksum();
    EXPECT_EQ(packet.GetHeader().checksum, 0xe2025b8430b4fde9ULL);
    // The stamp as it lies on the wire at offset 8, lowest byte first.
    const unsigned char wire[8] = {0xe9, 0xfd, 0xb4, 0x30, 0x84, 0x5b, 0x02, 0xe2};
    EXPECT_EQ(std::memcmp(packet.Bytes() + 8, wire, 8), 0);
}

TEST(Checksum, SideBySideMatchesTheWorkedExamplesInEveryLane)
{
    const std::string abc = "abc";
    const std::string other = "abd";
    // Moves the odd record through each lane in turn, so a lane that reads or writes its
    // neighbour's value is caught in at least one round.
    for (int lane = 0; lane < Vorn::NetworkingComponent::kChecksumLanes; ++lane)
    {
        const void* records[Vorn::NetworkingComponent::kChecksumLanes];
        for (const void*& record : records)
        {
            record = other.data();
        }
        records[lane] = abc.data();
        std::uint64_t checksums[Vorn::NetworkingComponent::kChecksumLanes];
        // One length serves the whole set, so the two texts must be equally long.
        Vorn::NetworkingComponent::ComputeChecksums(records, 3, checksums);
        for (int each = 0; each < Vorn::NetworkingComponent::kChecksumLanes; ++each)
        {
            EXPECT_EQ(checksums[each], each == lane ? 0xe71fa2190541574bULL : Checksum(other))
                << "lane " << each;
        }
    }
}

// The relay's copies of one report differ in their message number; every
// batch size leaves some copies beyond the last full set of lanes.
TEST(Checksum, StampingManyGivesEachPacketItsOwnStamp)
{
    for (int count = 1; count <= 11; ++count)
    {
        std::vector<Packet> packets(static_cast<std::size_t>(count), HelloExample());
        for (int index = 0; index < count; ++index)
        {
            packets[static_cast<std::size_t>(index)].GetHeader().messageNumber =
                static_cast<std::uint32_t>(index + 1);
            // A leftover value in the checksum field must not influence the new stamp, which is
            // computed as if the field were zero.
            packets[static_cast<std::size_t>(index)].GetHeader().checksum = 0x5555;
        }
        Packet::StampChecksums(packets.data(), count);
        // The first is the worked example.
        EXPECT_EQ(packets[0].GetHeader().checksum, 0xe2025b8430b4fde9ULL) << count;
        for (const Packet& packet : packets)
        {
            EXPECT_TRUE(HasValidChecksum(packet))
                << count << " packets, number " << packet.GetHeader().messageNumber;
        }
        // With a single packet there is no second element to compare.
        if (count > 1)
        {
            EXPECT_NE(packets[0].GetHeader().checksum, packets[1].GetHeader().checksum);
        }
    }
}

// A relay's copies differ only in their message number: stamped together,
// each must carry the checksum the reference byte loop gives it alone, for
// batches that fill the wide lanes, the narrow ones and neither, and numbers
// that differ in every byte.
TEST(Checksum, CopiesStampedTogetherEachCarryTheirOwnChecksum)
{
    for (int count : {1, 3, 4, 5, 15, 16, 17, 35, 64, 65, 131})
    {
        Packet report;
        report.Init(0x0102030405060708ULL, MessageType::PlayerPosition, "Player position update",
                    0xCAFEu);
        report.GetBody().position = Vector2<float>(12.5f, -3.0f);
        std::vector<Packet> copies(static_cast<std::size_t>(count), report);
        for (int index = 0; index < count; ++index)
        {
            // Unsigned wrap-around is intended: index 0 gives 0xFFFFFFF0 and index 1 gives
            // 0x010100F1, so the two numbers differ in each of their four bytes.
            copies[static_cast<std::size_t>(index)].GetHeader().messageNumber =
                0xFFFFFFF0u + static_cast<std::uint32_t>(index) * 0x01010101u;
        }
        Packet::StampCopyChecksums(copies.data(), count);
        for (const Packet& copy : copies)
        {
            Packet zeroed = copy;
            // The checksum is defined over the packet with its own field at zero, so the reference
            // needs a cleared copy.
            zeroed.GetHeader().checksum = 0;
            EXPECT_EQ(copy.GetHeader().checksum,
                      ReferenceChecksum(static_cast<const unsigned char*>(zeroed.Bytes()),
                                        Packet::kWireSize))
                << count << " copies, number " << copy.GetHeader().messageNumber;
        }
    }
}

// The same sums with and without the wide vectors, wherever the varied bytes
// lie, none included.
TEST(Checksum, CopyChecksumsAgreeWithThePlainLoopsWhereverTheCopiesDiffer)
{
    constexpr int kLength = 300;
    constexpr int kCount = 21;
    std::vector<std::vector<unsigned char>> records(kCount, std::vector<unsigned char>(kLength));
    for (int index = 0; index < kLength; ++index)
    {
        // The cast keeps the low eight bits, which gives a varied base pattern: index 0 is 11, and
        // index 7 is 270 - 256 = 14.
        records[0][static_cast<std::size_t>(index)] = static_cast<unsigned char>(index * 37 + 11);
    }
    // Half-open ranges: {0, 0} varies nothing, {0, 4} and {296, 300} touch the two ends, and the
    // last one covers the whole record.
    for (const auto& [from, to] :
         {std::pair<int, int>{0, 0}, {0, 4}, {28, 32}, {100, 180}, {296, 300}, {0, kLength}})
    {
        std::vector<const unsigned char*> pointers;
        for (int copy = 0; copy < kCount; ++copy)
        {
            std::vector<unsigned char>& record = records[static_cast<std::size_t>(copy)];
            // Starts again from the base, which wipes the changes of the previous range.
            record = records[0];
            for (int index = from; index < to; ++index)
            {
                // Copy 0 is XORed with 0 and so stays the unchanged base for the next range. 13 is
                // odd, so the 21 factors stay distinct after the cast; copy 20 gives 260 - 256 =
                // 4.
                record[static_cast<std::size_t>(index)] ^= static_cast<unsigned char>(copy * 13);
            }
            pointers.push_back(record.data());
        }
        std::uint64_t fast[kCount];
        std::uint64_t plain[kCount];
        CopyChecksums::Compute(pointers.data(), kCount, kLength, from, to, fast);
        CopyChecksums::ComputePlain(pointers.data(), kCount, kLength, from, to, plain);
        for (int copy = 0; copy < kCount; ++copy)
        {
            // The reference sees nothing of the range, so it also catches both routines going
            // wrong in the same way.
            const std::uint64_t reference = ReferenceChecksum(pointers[copy], kLength);
            EXPECT_EQ(fast[copy], reference) << from << ".." << to << ", copy " << copy;
            EXPECT_EQ(plain[copy], reference) << from << ".." << to << ", copy " << copy;
        }
    }
}

TEST(PacketLayout, EveryFieldLiesAtItsWireOffset)
{
    Packet packet;
    // The bytes within each number differ, so a swapped byte order or a shifted offset cannot pass
    // by chance.
    packet.Init(0x1112131415161718ULL, static_cast<MessageType>(0x21), "xyz", 0x31323334u);
    packet.GetHeader().checksum = 0x0102030405060708ULL;
    packet.GetHeader().messageNumber = 0x41424344u;
    packet.GetBody().position = Vector2<float>(1.0f, -2.0f);
    packet.GetBody().playerUUID = 0x5152535455565758ULL;

    // 32 bytes of header and 1024 of body. The body starts with 8 bytes of position, so the text
    // lies at 40 and, being 1000 long, ends where the next field begins at 1040.
    EXPECT_EQ(sizeof(Packet), 1056u);
    EXPECT_EQ(ReadWire(packet, 0, 1), 1u);
    EXPECT_EQ(ReadWire(packet, 1, 7), 0u);
    EXPECT_EQ(ReadWire(packet, 8, 8), 0x0102030405060708ULL);
    EXPECT_EQ(ReadWire(packet, 16, 8), 0x1112131415161718ULL);
    EXPECT_EQ(ReadWire(packet, 24, 1), 0x21u);
    EXPECT_EQ(ReadWire(packet, 25, 3), 0u);
    EXPECT_EQ(ReadWire(packet, 28, 4), 0x41424344u);
    EXPECT_EQ(ReadWire(packet, 32, 4), 0x3f800000u); // 1.0f
    EXPECT_EQ(ReadWire(packet, 36, 4), 0xc0000000u); // -2.0f
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.Bytes() + 40), 4),
              std::string("xyz\0", 4));
    EXPECT_EQ(ReadWire(packet, 1040, 8), 0x5152535455565758ULL);
    EXPECT_EQ(ReadWire(packet, 1048, 4), 0x31323334u);
    EXPECT_EQ(ReadWire(packet, 1052, 4), 0u);
}

TEST(Packet, NewPacketIsAllZeroAndNotInitialised)
{
    Packet packet;
    EXPECT_FALSE(packet.IsInitialized());
    for (int offset = 0; offset < Packet::kWireSize; ++offset)
    {
        ASSERT_EQ(packet.Bytes()[offset], 0) << "at offset " << offset;
    }
}

TEST(Packet, InitTwiceKeepsTheFirstContent)
{
    Packet packet;
    ASSERT_TRUE(packet.Init(7, MessageType::Hello, "hello", 3));
    EXPECT_FALSE(packet.Init(8, MessageType::Welcome, "welcome", 4));
    EXPECT_EQ(packet.GetHeader().clientID, 7u);
    EXPECT_EQ(packet.GetHeader().messageType, MessageType::Hello);
    EXPECT_EQ(packet.GetBody().MessageText(), "hello");
    EXPECT_EQ(packet.GetBody().entityID, 3u);

    // Init refuses a packet already in use, so Uninit is the way to fill the same object again.
    packet.Uninit();
    EXPECT_FALSE(packet.IsInitialized());
    EXPECT_TRUE(packet.Init(8, MessageType::Welcome, "welcome", 4));
    EXPECT_EQ(packet.GetBody().MessageText(), "welcome");
}

TEST(Packet, UninitClearsPaddingAndText)
{
    Packet packet;
    packet.Init(7, MessageType::Hello, "hello", 3);
    // These gaps belong to no field, so they are dirtied through the raw bytes. They matter
    // because the checksum covers them.
    std::memset(packet.Bytes() + 25, 0xaa, 3);
    std::memset(packet.Bytes() + 1052, 0xbb, 4);
    packet.Uninit();
    // Starts at 8, after the group that holds the initialised flag.
    for (int offset = 8; offset < Packet::kWireSize; ++offset)
    {
        ASSERT_EQ(packet.Bytes()[offset], 0) << "at offset " << offset;
    }
}

class LongMessage : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(LongMessage, IsCutTo999CharactersAndTheNul)
{
    const std::string text(GetParam(), 'm');
    Packet packet;
    ASSERT_TRUE(packet.Init(1, MessageType::Hello, text.c_str(), 0));
    EXPECT_EQ(packet.GetBody().MessageText(),
              std::string(std::min<std::size_t>(GetParam(), 999), 'm'));
    // The text field starts at 40, so 1039 is its last byte and stays reserved for the terminator.
    EXPECT_EQ(packet.Bytes()[40 + 999], 0);
    // Nothing spills into the fields after the text.
    EXPECT_EQ(ReadWire(packet, 1040, 8), 0u);
    EXPECT_EQ(ReadWire(packet, 1048, 4), 0u);

    // The body's own constructor has to cut the text in the same way as Init does.
    const PacketBody body(text.c_str(), 9);
    EXPECT_EQ(body.MessageText().size(), std::min<std::size_t>(GetParam(), 999));
    EXPECT_EQ(body.entityID, 9u);
}

// 999 is the longest text that fits whole, and 1000 is the first to lose a character.
INSTANTIATE_TEST_SUITE_P(Lengths, LongMessage, ::testing::Values(998, 999, 1000, 1001, 5000));

TEST(Packet, CopyFromKeepsTheBytesBeyondAShortDatagram)
{
    Packet previous = MakeSentPacket(5, MessageType::Hello, "hello", 1);
    Packet received;
    received.CopyFrom(previous.Bytes(), Packet::kWireSize);
    const std::vector<unsigned char> shortDatagram(100, 0xee);
    // Overwrites the first 100 bytes and leaves the other 1056 - 100 = 956 as the previous packet
    // left them.
    received.CopyFrom(shortDatagram.data(), static_cast<int>(shortDatagram.size()));
    EXPECT_EQ(received.Bytes()[99], 0xee);
    EXPECT_EQ(std::memcmp(received.Bytes() + 100, previous.Bytes() + 100, 956), 0);

    std::vector<unsigned char> longDatagram(1400, 0x11);
    // Longer than a packet: the copy must stop after 1056 bytes, which makes offset 1055 the last
    // one written.
    received.CopyFrom(longDatagram.data(), static_cast<int>(longDatagram.size()));
    EXPECT_EQ(received.Bytes()[1055], 0x11);
}

TEST(Packet, VerifyChecksumAcceptsASentPacketAndLeavesZeroBehind)
{
    Packet packet = MakeSentPacket(5, MessageType::PlayerPosition, "Player position update", 9, 12,
                                   5, 3.5f, 4.5f);
    // Must be read first, because VerifyChecksum clears the field in the packet itself.
    const std::uint64_t sent = packet.GetHeader().checksum;
    std::uint64_t received = 0;
    EXPECT_TRUE(packet.VerifyChecksum(received));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(packet.GetHeader().checksum, 0u);
}

class ChangedByte : public ::testing::TestWithParam<int>
{
};

TEST_P(ChangedByte, FailsTheCheck)
{
    Packet packet = MakeSentPacket(5, MessageType::Hello, "hello", 1);
    // Flipping a bit always changes the byte. Offset 45 is the terminator of "hello", 40 + 5, so
    // there a NUL becomes 1.
    packet.Bytes()[GetParam()] ^= 0x01;
    std::uint64_t received = 0;
    EXPECT_FALSE(packet.VerifyChecksum(received));
}

// Padding bytes of every gap, the initialised flag, the text after its NUL.
INSTANTIATE_TEST_SUITE_P(Offsets, ChangedByte,
                         ::testing::Values(0, 1, 7, 16, 24, 25, 27, 28, 32, 45, 1039, 1040, 1052,
                                           1055));

class PacketDump : public ::testing::Test
{
protected:
    TempDirectory folder;
    // Depends on folder above, so the two members must keep this order.
    ScopedEnvironment dataHome{"XDG_DATA_HOME", folder.Path()};
};

TEST_F(PacketDump, WritesTheNineLinesWithUnsignedNumbers)
{
    LogsManager logs("Dump.logs", "ThreadsLogs");
    // The largest values of both widths: printed as signed numbers they would come out as -1.
    Packet packet = MakeSentPacket(18446744073709551615ULL, static_cast<MessageType>(4), "hi",
                                   4294967295u, 4294967295u, 12);
    // The checksum line shows the argument, ending in 614, and not the header's field, which may
    // already have been cleared by verifying.
    CaptureStdoutOf([&] { packet.WriteDump(logs, 18446744073709551614ULL); });
    EXPECT_EQ(ReadWholeFile(logs.GetFilePath()), "========= [RECEIVE] ========== \n"
                                                 "Checksum: 18446744073709551614\n"
                                                 "From clientID: 18446744073709551615\n"
                                                 "MessageNumber: 4294967295\n"
                                                 "MessageType: 4\n"
                                                 "Message: hi\n"
                                                 "PlayerUUID: 12\n"
                                                 "EntityID: 4294967295\n"
                                                 "=================== \n");
}

TEST_F(PacketDump, AMessageWithoutNulGivesExactly1000Characters)
{
    LogsManager logs("Dump.logs", "ThreadsLogs");
    Packet packet = MakeSentPacket(1, MessageType::Hello, "", 1, 77);
    // Fills the whole text field, so no terminator is left and the reader has to stop by size.
    std::memset(packet.GetBody().message, 'z', PacketBody::kMessageSize);
    // Printable bytes right after the text: a read past its end would show.
    packet.GetBody().playerUUID = 0x4141414141414141ULL;
    CaptureStdoutOf([&] { packet.WriteDump(logs, 5); });
    const std::string content = ReadWholeFile(logs.GetFilePath());
    // The newline must follow the 1000th z directly. Running on would add the letter A, byte 0x41,
    // and the search would find nothing.
    EXPECT_NE(content.find("\nMessage: " + std::string(1000, 'z') +
                           "\nPlayerUUID: 4702111234474983745\n"),
              std::string::npos);
}
