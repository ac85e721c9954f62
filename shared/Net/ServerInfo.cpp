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
#include <vector>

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
        if (end + step > limit)
        {
            break;
        }
        end += step;
    }
    return text.substr(0, end);
}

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

// The packet's text is exactly the expected one and its record holds
// together with at most one section of each kind this exchange knows.
bool ReadSections(const Packet& packet, const char* text,
                  std::vector<RecordReader::Section>& sections)
{
    const char* message = packet.GetBody().message;
    const std::size_t expected = std::strlen(text);
    if (strnlen(message, PacketBody::kMessageSize) != expected ||
        std::memcmp(message, text, expected) != 0)
    {
        return false;
    }
    std::size_t capacity = 0;
    const unsigned char* region = ReportExtension::Region(packet, capacity);
    if (RecordReader::Read(region, capacity, sections) != RecordReader::Result::Read)
    {
        return false;
    }
    int nonces = 0;
    int infos = 0;
    for (const RecordReader::Section& section : sections)
    {
        nonces += section.kind == kNonceKind ? 1 : 0;
        infos += section.kind == kInfoKind ? 1 : 0;
    }
    return nonces <= 1 && infos <= 1;
}

bool ReadNonce(const std::vector<RecordReader::Section>& sections, std::uint64_t& nonce)
{
    for (const RecordReader::Section& section : sections)
    {
        if (section.kind == kNonceKind)
        {
            SectionReader reader(section.payload, section.length);
            return section.length == kNonceSize && reader.ReadU64(nonce);
        }
    }
    return false;
}
} // namespace

void ServerInfo::MakeRequest(Packet& packet, std::uint64_t nonce)
{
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
    std::vector<RecordReader::Section> sections;
    return ReadSections(packet, kRequestText, sections) && ReadNonce(sections, nonce);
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
    std::vector<RecordReader::Section> sections;
    ServerInfo read;
    if (!ReadSections(packet, kAnswerText, sections) || !ReadNonce(sections, read.nonce))
    {
        return false;
    }
    for (const RecordReader::Section& section : sections)
    {
        if (section.kind != kInfoKind)
        {
            continue;
        }
        SectionReader reader(section.payload, section.length);
        std::string title;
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
    return false;
}
