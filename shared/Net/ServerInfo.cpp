/*
 * Builds and reads the two packets by which a program asks a server about itself and gets an
 * answer. MakeRequest puts a nonce in a record after the request text; ReadRequest takes it out,
 * and MakeAnswer sends the nonce back with the server's figures, title and version. ReadAnswer
 * checks the whole answer before changing its output and hands back the nonce without comparing it
 * with the one sent. Neither Make function stamps a checksum, so stamping has to follow them.
 */
#include "Net/ServerInfo.h"

#include "Net/Packet.h"
#include "Net/PlayerName.h"
#include "Net/ReportExtension.h"
#include "Record/RecordReader.h"
#include "Record/RecordWriter.h"
#include "Record/SectionKind.h"
#include "Record/SectionReader.h"
#include "Record/SectionWriter.h"
#include "Util/Utf8.h"

#include <cstring>
#include <limits>

namespace
{
constexpr std::uint8_t kNonceKind = static_cast<std::uint8_t>(SectionKind::InfoNonce);
constexpr std::uint8_t kInfoKind = static_cast<std::uint8_t>(SectionKind::ServerInfo);
constexpr std::size_t kNonceSize = 8;
// Players, cap, arena width and height, then the title's and the version's
// lengths before their bytes.
constexpr std::size_t kInfoFixedSize = 4 * 4 + 1 + 1;

// The text cut to at most limit bytes, never inside a character.
std::string CutToBytes(const std::string& text, std::size_t limit)
{
    std::size_t end = 0;
    while (end < text.size())
    {
        unsigned long codePoint = 0;
        const std::size_t length = Utf8::Decode(text, end, codePoint);
        const std::size_t step = length == 0 ? 1 : length;
        // With a limit of 5, four ASCII letters and a two-byte letter end at 4, since 4 + 2
        // exceeds 5.
        if (end + step > limit)
        {
            break;
        }
        end += step;
    }
    return text.substr(0, end);
}

// The length goes out as one byte, so the text must be at most 255 bytes; MakeAnswer cuts it
// first.
void PutText(SectionWriter& writer, const std::string& text)
{
    writer.PutU8(static_cast<std::uint8_t>(text.size()));
    for (const char byte : text)
    {
        writer.PutU8(static_cast<std::uint8_t>(byte));
    }
}

bool ReadText(SectionReader& reader, std::size_t longest, std::string& text)
{
    std::uint8_t length = 0;
    // Remaining is checked up front, so the single-byte reads below need no check of their own.
    if (!reader.ReadU8(length) || length > longest || reader.Remaining() < length)
    {
        return false;
    }
    text.clear();
    for (std::uint8_t index = 0; index < length; ++index)
    {
        std::uint8_t byte = 0;
        reader.ReadU8(byte);
        text += static_cast<char>(byte);
    }
    return true;
}

bool HasText(const Packet& packet, const char* text)
{
    const char* message = packet.GetBody().message;
    const std::size_t expected = std::strlen(text);
    // Equal lengths are required first, so memcmp stays inside the field and a longer text with
    // the same start does not match.
    return strnlen(message, PacketBody::kMessageSize) == expected &&
           std::memcmp(message, text, expected) == 0;
}

// The exchange's sections, each at most once: a request that carries an info
// section twice is as suspect as an answer that does.
bool ReadSections(const Packet& packet, std::uint64_t& nonce, RecordReader::Section& info,
                  bool& hasInfo)
{
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordReader::Section echoed;
    if (RecordReader::FindOne(region, capacity, kNonceKind, kNonceSize, echoed) !=
        RecordReader::Result::Read)
    {
        return false;
    }
    // The length is left open here because ReadAnswer judges it; a missing info section is no
    // failure, only hasInfo = false.
    const RecordReader::Result found = RecordReader::FindOne(
        region, capacity, kInfoKind, 0, std::numeric_limits<std::size_t>::max(), info);
    if (found == RecordReader::Result::Malformed)
    {
        return false;
    }
    hasInfo = found == RecordReader::Result::Read;
    SectionReader reader(echoed.payload, echoed.length);
    return reader.ReadU64(nonce);
}
} // namespace

void ServerInfo::MakeRequest(Packet& packet, std::uint64_t nonce)
{
    // Init refuses a packet already in use, so it is emptied first. Init must also come before
    // Region, which measures the text.
    packet.Uninit();
    packet.Init(0, MessageType::ServerInfoRequest, kRequestText, 0);
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordWriter record(region, capacity);
    SectionWriter payload;
    payload.PutU64(nonce);
    record.AddSection(kNonceKind, payload);
}

bool ServerInfo::ReadRequest(const Packet& packet, std::uint64_t& nonce)
{
    RecordReader::Section info;
    bool hasInfo = false;
    // hasInfo is ignored, as a request needs no info section.
    return HasText(packet, kRequestText) && ReadSections(packet, nonce, info, hasInfo);
}

void ServerInfo::MakeAnswer(Packet& packet) const
{
    packet.Uninit();
    packet.Init(0, MessageType::ServerInfo, kAnswerText, 0);
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordWriter record(region, capacity);
    SectionWriter echoed;
    echoed.PutU64(nonce);
    record.AddSection(kNonceKind, echoed);
    SectionWriter info;
    // ReadAnswer reads the fields in this same order.
    info.PutU32(players);
    info.PutU32(maxClients);
    info.PutU32(arenaWidth);
    info.PutU32(arenaHeight);
    PutText(info, CutToBytes(title, kLongestTitle));
    PutText(info, CutToBytes(version, kLongestVersion));
    record.AddSection(kInfoKind, info);
}

bool ServerInfo::ReadAnswer(const Packet& packet, ServerInfo& out)
{
    ServerInfo read;
    RecordReader::Section section;
    bool hasInfo = false;
    if (!HasText(packet, kAnswerText) || !ReadSections(packet, read.nonce, section, hasInfo) ||
        !hasInfo)
    {
        return false;
    }
    SectionReader reader(section.payload, section.length);
    // Held apart until it is cleaned: FromGreeting would turn the title "hello" into an empty one,
    // so that text is passed through as it is.
    std::string title;
    // The shortest payload is 18 bytes: four 4-byte numbers and two length bytes for empty texts.
    if (section.length < kInfoFixedSize || !reader.ReadU32(read.players) ||
        !reader.ReadU32(read.maxClients) || !reader.ReadU32(read.arenaWidth) ||
        !reader.ReadU32(read.arenaHeight) || !ReadText(reader, kLongestTitle, title) ||
        !ReadText(reader, kLongestVersion, read.version) || !reader.AtEnd())
    {
        return false;
    }
    // What a server calls its match is shown as a name is: nothing a
    // terminal or a text field would act on.
    read.title = title == PlayerName::kNoName ? title : PlayerName::FromGreeting(title);
    read.version = PlayerName::FromGreeting(read.version);
    out = read;
    return true;
}
