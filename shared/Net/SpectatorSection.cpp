/*
 * Writes and reads the section that marks a greeting as a spectator's: one byte of flags, then a
 * camera position. ReadFrom decodes into a local copy and assigns the output only after its checks
 * have passed.
 */
#include "Net/SpectatorSection.h"

#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Record/RecordEdit.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"

namespace
{
constexpr std::uint8_t kSpectatorKind = static_cast<std::uint8_t>(SectionKind::Spectator);
// Flags, then the camera's x and y.
constexpr std::size_t kSpectatorPayloadSize = 9;
constexpr std::uint8_t kCameraFlag = 1;
} // namespace

bool SpectatorSection::WriteTo(Packet& packet) const
{
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    SectionWriter spectator;
    spectator.PutU8(hasCamera ? kCameraFlag : 0);
    // Written as 0, 0 when there is no camera, so the payload keeps the single length that
    // ReadFrom asks for.
    spectator.PutVector(hasCamera ? camera : Vector2<float>(0.0f, 0.0f));
    return RecordEdit::Put(region, capacity, kSpectatorKind, spectator);
}

RecordReader::Result SpectatorSection::ReadFrom(const Packet& packet, SpectatorSection& out)
{
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordReader::Section section;
    const RecordReader::Result found =
        RecordReader::FindOne(region, capacity, kSpectatorKind, kSpectatorPayloadSize, section);
    if (found != RecordReader::Result::Read)
    {
        return found;
    }
    SpectatorSection read;
    SectionReader reader(section.payload, section.length);
    std::uint8_t flags = 0;
    // The length is checked: only a camera out of bounds fails here.
    reader.ReadU8(flags);
    // Flags 0 and 1 pass; 2 or 3 carry a bit beyond kCameraFlag and are refused.
    if (!reader.ReadVector(read.camera) || (flags & ~kCameraFlag) != 0)
    {
        return RecordReader::Result::Malformed;
    }
    read.hasCamera = (flags & kCameraFlag) != 0;
    if (!read.hasCamera)
    {
        // Coordinates sent with the flag clear are dropped, so a caller never sees them.
        read.camera = Vector2<float>(0.0f, 0.0f);
    }
    out = read;
    return RecordReader::Result::Read;
}
