// What each packet costs its sender and its receiver apart from the socket:
// the checksum over the 1056 bytes, the stamping of a send and the check on
// receipt. The packet's checksum paths are held against a plain FNV-1a byte
// loop written here: the hash is one serial chain of multiplications, so that
// loop is the speed to match, not a sum that could run in parallel.
#include "Net/NetworkingComponent.h"
#include "Net/Packet.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// The reference: 64-bit FNV-1a, one byte at a time, inlined into the loop
// that measures it.
std::uint64_t PlainFnv1a(const unsigned char* bytes, int length)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int index = 0; index < length; ++index)
    {
        hash ^= bytes[index];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void PlainFnv1aByteLoop(benchmark::State& state)
{
    std::vector<unsigned char> bytes(Packet::kWireSize, 0x5a);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bytes.data());
        benchmark::DoNotOptimize(PlainFnv1a(bytes.data(), Packet::kWireSize));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Packet::kWireSize);
}
BENCHMARK(PlainFnv1aByteLoop);

void ChecksumOfOnePacket(benchmark::State& state)
{
    std::vector<unsigned char> bytes(Packet::kWireSize, 0x5a);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            Vorn::NetworkingComponent::ComputeChecksum(bytes.data(), Packet::kWireSize));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Packet::kWireSize);
}
BENCHMARK(ChecksumOfOnePacket);

// A sender's stamp and a receiver's check on the packet record itself, with
// nothing else around them: what each costs over the byte loop is the
// packet's own doing.
void StampChecksumOfAPacket(benchmark::State& state)
{
    Packet packet;
    packet.Init(42, MessageType::PlayerPosition, "Player position update", 7);
    for (auto _ : state)
    {
        packet.StampChecksum();
        benchmark::DoNotOptimize(packet.GetHeader().checksum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Packet::kWireSize);
}
BENCHMARK(StampChecksumOfAPacket);

// The default-mode relay's stamps: one report's 64 copies, each with its own
// message number, stamped one after the other as before, and side by side as
// the relay now does. Counted per copy.
std::vector<Packet> RelayCopies()
{
    std::vector<Packet> copies(64);
    for (std::size_t index = 0; index < copies.size(); ++index)
    {
        copies[index].Init(42, MessageType::PlayerPosition, "Player position update", 7);
        copies[index].GetHeader().messageNumber = static_cast<std::uint32_t>(index + 1);
    }
    return copies;
}

void StampRelayCopiesOneByOne(benchmark::State& state)
{
    std::vector<Packet> copies = RelayCopies();
    for (auto _ : state)
    {
        for (Packet& copy : copies)
        {
            copy.StampChecksum();
        }
        benchmark::DoNotOptimize(copies.back().GetHeader().checksum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * copies.size()));
}
BENCHMARK(StampRelayCopiesOneByOne);

void StampRelayCopiesSideBySide(benchmark::State& state)
{
    std::vector<Packet> copies = RelayCopies();
    for (auto _ : state)
    {
        Packet::StampChecksums(copies.data(), static_cast<int>(copies.size()));
        benchmark::DoNotOptimize(copies.back().GetHeader().checksum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * copies.size()));
}
BENCHMARK(StampRelayCopiesSideBySide);

// As the relay stamps them now: the bytes the copies share read once per
// step for all their chains, in wide vectors where the processor has them.
void StampRelayCopiesSharingTheirBytes(benchmark::State& state)
{
    std::vector<Packet> copies = RelayCopies();
    for (auto _ : state)
    {
        Packet::StampCopyChecksums(copies.data(), static_cast<int>(copies.size()));
        benchmark::DoNotOptimize(copies.back().GetHeader().checksum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * copies.size()));
}
BENCHMARK(StampRelayCopiesSharingTheirBytes);

void VerifyChecksumOfAPacket(benchmark::State& state)
{
    Packet packet;
    packet.Init(42, MessageType::PlayerPosition, "Player position update", 7);
    packet.StampChecksum();
    const std::uint64_t stamped = packet.GetHeader().checksum;
    for (auto _ : state)
    {
        // The check leaves 0 in the record, as a receive loop's does.
        packet.GetHeader().checksum = stamped;
        std::uint64_t received = 0;
        benchmark::DoNotOptimize(packet.VerifyChecksum(received));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Packet::kWireSize);
}
BENCHMARK(VerifyChecksumOfAPacket);

void BuildAndStampAPositionReport(benchmark::State& state)
{
    std::uint32_t number = 1;
    for (auto _ : state)
    {
        Packet packet;
        packet.Init(42, MessageType::PlayerPosition, "Player position update", 0);
        packet.GetBody().position = Vector2<float>(10.0f, 20.0f);
        packet.GetBody().entityID = 7;
        packet.GetBody().playerUUID = 42;
        packet.GetHeader().messageNumber = number++;
        packet.StampChecksum();
        benchmark::DoNotOptimize(packet.Bytes());
    }
}
BENCHMARK(BuildAndStampAPositionReport);

void CopyAndCheckAReceivedDatagram(benchmark::State& state)
{
    Packet sent;
    sent.Init(42, MessageType::PlayerPosition, "Player position update", 7);
    sent.StampChecksum();
    std::vector<unsigned char> datagram(sent.Bytes(), sent.Bytes() + Packet::kWireSize);
    Packet received;
    for (auto _ : state)
    {
        received.CopyFrom(datagram.data(), static_cast<int>(datagram.size()));
        std::uint64_t checksum = 0;
        benchmark::DoNotOptimize(received.VerifyChecksum(checksum));
    }
}
BENCHMARK(CopyAndCheckAReceivedDatagram);
} // namespace

BENCHMARK_MAIN();
