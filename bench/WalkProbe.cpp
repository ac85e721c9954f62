#include "WalkProbe.h"

#include "Net/MessageType.h"
#include "Net/ReportExtension.h"
#include "Record/RecordFormat.h"
#include "Record/RecordWriter.h"
#include "Record/SectionKind.h"
#include "Record/SectionWriter.h"

#include <cstring>

namespace
{
constexpr std::size_t kTimeBytes = 8;
} // namespace

WalkProbe::WalkProbe(int players)
    : players(players), maskBytes((static_cast<std::size_t>(players) + 7) / 8)
{
    Packet sample;
    sample.Init(1, MessageType::PlayerPosition, "Player position update", 1);
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(sample, capacity);
    recordOffset = static_cast<std::size_t>(region - sample.Bytes());
    payloadOffset = recordOffset + RecordFormat::kHeaderSize + RecordFormat::kSectionHeaderSize;
}

bool WalkProbe::Frame(Packet& report) const
{
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(report, capacity);
    if (region == nullptr || static_cast<std::size_t>(region - report.Bytes()) != recordOffset)
    {
        return false;
    }
    SectionWriter payload;
    for (std::size_t index = 0; index < kTimeBytes + 2 * maskBytes; ++index)
    {
        payload.PutU8(0);
    }
    RecordWriter writer(region, capacity);
    return writer.AddSection(static_cast<std::uint8_t>(SectionKind::BenchmarkProbe), payload);
}

void WalkProbe::Put(Packet& report, std::uint64_t sendMicroseconds,
                    const std::vector<std::uint8_t>& near,
                    const std::vector<std::uint8_t>& far) const
{
    unsigned char* payload = report.Bytes() + payloadOffset;
    for (std::size_t index = 0; index < kTimeBytes; ++index)
    {
        payload[index] = static_cast<unsigned char>(sendMicroseconds >> (8 * index));
    }
    unsigned char* nearMask = payload + kTimeBytes;
    unsigned char* farMask = nearMask + maskBytes;
    std::memset(nearMask, 0, 2 * maskBytes);
    for (int player = 0; player < players; ++player)
    {
        const unsigned char bit = static_cast<unsigned char>(1u << (player % 8));
        nearMask[player / 8] |= near[static_cast<std::size_t>(player)] != 0 ? bit : 0;
        farMask[player / 8] |= far[static_cast<std::size_t>(player)] != 0 ? bit : 0;
    }
}

bool WalkProbe::Read(const unsigned char* datagram, int receiver, Seen& seen) const
{
    const unsigned char* record = datagram + recordOffset;
    if (std::memcmp(record, RecordFormat::kMagic, sizeof(RecordFormat::kMagic)) != 0 ||
        record[RecordFormat::kHeaderSize] != static_cast<std::uint8_t>(SectionKind::BenchmarkProbe))
    {
        return false;
    }
    const unsigned char* payload = datagram + payloadOffset;
    seen.sendMicroseconds = 0;
    for (std::size_t index = 0; index < kTimeBytes; ++index)
    {
        seen.sendMicroseconds |= static_cast<std::uint64_t>(payload[index]) << (8 * index);
    }
    const unsigned char bit = static_cast<unsigned char>(1u << (receiver % 8));
    seen.near = (payload[kTimeBytes + receiver / 8] & bit) != 0;
    seen.far = (payload[kTimeBytes + maskBytes + receiver / 8] & bit) != 0;
    return true;
}
