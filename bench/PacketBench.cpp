// What each packet costs its sender and its receiver apart from the socket:
// the checksum over the 1056 bytes, the stamping of a send and the check on
// receipt.
#include "NetworkingComponent.h"
#include "Packet.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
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
