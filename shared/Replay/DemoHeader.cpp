/*
 * Writes and reads the block at the front of a recording. Encode lays out the fixed fields, then
 * the two texts, then a checksum over everything before it. Decode checks in an order that tells a
 * foreign file, a newer version and damage apart, and reads the fields only once the checksum
 * holds.
 */
#include "Replay/DemoHeader.h"

#include "Replay/DemoBytes.h"
#include "Replay/DemoFormat.h"

#include <cstring>

namespace
{
void PutHeaderText(std::vector<unsigned char>& out, const std::string& text)
{
    std::size_t length =
        text.size() < DemoFormat::kLongestText ? text.size() : DemoFormat::kLongestText;
    // Never half a UTF-8 sequence at the cut.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    {
        // A 256-byte text whose bytes 254 and 255 form one character starts at length 255, sees a
        // continuation byte there and is cut to 254.
        --length;
    }
    out.push_back(static_cast<unsigned char>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Reads a length byte and its text; false when they run past end.
bool GetHeaderText(const unsigned char*& at, const unsigned char* end, std::string& text)
{
    // The length byte is read only once at is known to lie before end. With 3 bytes left, a length
    // of 2 just fits and 3 does not.
    if (at >= end || static_cast<std::size_t>(end - at) < 1u + *at)
    {
        return false;
    }
    const std::size_t length = *at;
    text.assign(reinterpret_cast<const char*>(at + 1), length);
    at += 1 + length;
    return true;
}
} // namespace

std::vector<unsigned char> DemoHeader::Encode() const
{
    std::vector<unsigned char> out(DemoFormat::kMagic,
                                   DemoFormat::kMagic + sizeof(DemoFormat::kMagic));
    DemoBytes::PutU16(out, DemoFormat::kVersion);
    DemoBytes::PutU16(out, 0); // the length, once known
    DemoBytes::PutU64(out, startTime);
    DemoBytes::PutU16(out, port);
    DemoBytes::PutU32(out, arenaWidth);
    DemoBytes::PutU32(out, arenaHeight);
    PutHeaderText(out, title);
    PutHeaderText(out, version);
    // Counted before the checksum is appended, because the checksum must cover the finished
    // length. Empty texts give 30 + 2 + 8 = 40 bytes, and two of 255 give 550, so two bytes
    // suffice.
    const std::size_t size = out.size() + DemoFormat::kChecksumSize;
    out[10] = static_cast<unsigned char>(size & 0xFF);
    out[11] = static_cast<unsigned char>((size >> 8) & 0xFF);
    DemoBytes::PutU64(out, DemoBytes::Checksum(out.data(), out.size()));
    return out;
}

DemoHeader::Result DemoHeader::Decode(const unsigned char* data, std::size_t length,
                                      DemoHeader& out, std::size_t& size, std::uint16_t& version)
{
    const std::size_t magic = sizeof(DemoFormat::kMagic);
    if (length < magic || std::memcmp(data, DemoFormat::kMagic, magic) != 0)
    {
        return Result::NotARecording;
    }
    if (length < 12)
    {
        return Result::Damaged;
    }
    version = DemoBytes::GetU16(data + 8);
    // Judged before length and checksum, so that a later layout is reported as newer, not as
    // damaged.
    if (version > DemoFormat::kVersion)
    {
        return Result::NewerVersion;
    }
    size = DemoBytes::GetU16(data + 10);
    if (version == 0 || size < DemoFormat::kHeaderSmallest || size > length)
    {
        return Result::Damaged;
    }
    const std::size_t covered = size - DemoFormat::kChecksumSize;
    if (DemoBytes::Checksum(data, covered) != DemoBytes::GetU64(data + covered))
    {
        return Result::Damaged;
    }
    // Filled apart from out, which therefore keeps its old value on every failure.
    DemoHeader header;
    header.startTime = DemoBytes::GetU64(data + 12);
    header.port = DemoBytes::GetU16(data + 20);
    header.arenaWidth = DemoBytes::GetU32(data + 22);
    header.arenaHeight = DemoBytes::GetU32(data + 26);
    const unsigned char* at = data + DemoFormat::kHeaderFixedSize;
    const unsigned char* end = data + covered;
    // What may follow the version up to the checksum is for later writers.
    if (!GetHeaderText(at, end, header.title) || !GetHeaderText(at, end, header.version))
    {
        return Result::Damaged;
    }
    out = header;
    return Result::Read;
}
