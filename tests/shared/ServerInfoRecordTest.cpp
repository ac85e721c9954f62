/*
 * Checks that the server info request and its answer survive a write and a read, and that damaged
 * packets are refused by both readers. Good packets come from ServerInfo itself, while the damaged
 * ones are assembled section by section, so that a case can choose the kinds, their number and the
 * length bytes freely. The damaged packets are the parameters of one test body, which hands them
 * to ReadRequest and ReadAnswer in turn and expects false from both.
 */
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Net/ServerInfo.h"
#include "Record/RecordWriter.h"
#include "Record/SectionKind.h"
#include "Record/SectionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Kinds are kept as raw bytes because InfoWithSections takes them in that form.
constexpr std::uint8_t kNonce = static_cast<std::uint8_t>(SectionKind::InfoNonce);
constexpr std::uint8_t kInfo = static_cast<std::uint8_t>(SectionKind::ServerInfo);

// Builds a new object on every call, so a test may change the title or the version without
// touching the values another call returns. Both texts are short enough to come back uncut.
ServerInfo InfoSample()
{
    ServerInfo info;
    info.nonce = 0x0102030405060708ULL;
    info.title = "Harbour";
    info.players = 2;
    info.maxClients = 256;
    info.arenaWidth = 2000;
    info.arenaHeight = 1500;
    info.version = "0.1";
    return info;
}

// A packet of the given type and text whose record holds the sections as
// given, whatever they hold.
Packet InfoWithSections(
    MessageType type, const char* text,
    const std::vector<std::pair<std::uint8_t, std::function<void(SectionWriter&)>>>& sections)
{
    Packet packet;
    packet.Init(0, type, text, 0);
    // Set by Region, then passed on as the space the writer may fill.
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    // The writer works directly on the packet's own region, so the sections are already in place
    // when the packet is returned.
    RecordWriter record(region, capacity);
    for (const auto& [kind, fill] : sections)
    {
        // A new payload for each section keeps the bytes of one out of the next, even when a kind
        // is repeated.
        SectionWriter payload;
        fill(payload);
        record.AddSection(kind, payload);
    }
    return packet;
}

// Writes the full eight bytes of a nonce; the ShortNonce case writes four instead.
void PutInfoNonce(SectionWriter& payload)
{
    payload.PutU64(42);
}

// The info section's fields, with the title's and the version's length
// bytes as given.
std::function<void(SectionWriter&)>
InfoSectionFields(std::uint8_t titleLength, std::uint8_t versionLength, int extraBytes = 0)
{
    // Captures by value, since the returned function runs after this call's parameters are gone.
    return [=](SectionWriter& payload)
    {
        for (int field = 0; field < 4; ++field)
        {
            payload.PutU32(7);
        }
        payload.PutU8(titleLength);
        for (int index = 0; index < titleLength; ++index)
        {
            payload.PutU8('t');
        }
        payload.PutU8(versionLength);
        // The length byte above stays as given while the bytes that follow may differ. With a
        // length of 3, extraBytes of 1 writes four bytes and -1 writes two.
        for (int index = 0; index < versionLength + extraBytes; ++index)
        {
            payload.PutU8('1');
        }
    };
}
} // namespace

TEST(ServerInfoRecordTest, RequestAndAnswerReadBackWhatWasWritten)
{
    Packet request;
    ServerInfo::MakeRequest(request, 0xFEDCBA9876543210ULL);
    EXPECT_EQ(request.GetHeader().messageType, MessageType::ServerInfoRequest);
    EXPECT_STREQ(request.GetBody().message, "server info request");
    std::uint64_t nonce = 0;
    ASSERT_TRUE(ServerInfo::ReadRequest(request, nonce));
    EXPECT_EQ(nonce, 0xFEDCBA9876543210ULL);

    Packet answer;
    InfoSample().MakeAnswer(answer);
    EXPECT_EQ(answer.GetHeader().messageType, MessageType::ServerInfo);
    EXPECT_STREQ(answer.GetBody().message, "server info");
    ServerInfo read;
    ASSERT_TRUE(ServerInfo::ReadAnswer(answer, read));
    const ServerInfo sample = InfoSample();
    EXPECT_EQ(read.nonce, sample.nonce);
    EXPECT_EQ(read.title, "Harbour");
    EXPECT_EQ(read.players, 2u);
    EXPECT_EQ(read.maxClients, 256u);
    EXPECT_EQ(read.arenaWidth, 2000u);
    EXPECT_EQ(read.arenaHeight, 1500u);
    EXPECT_EQ(read.version, "0.1");
    // Neither reads as the other.
    EXPECT_FALSE(ServerInfo::ReadRequest(answer, nonce));
    EXPECT_FALSE(ServerInfo::ReadAnswer(request, read));
}

TEST(ServerInfoRecordTest, LongTextsAreCutAtACharacterAndReceivedTitlesAreTamed)
{
    // The title is 129 bytes long. Cutting at 128 would split the last character, so the cut has
    // to fall at 127, and the reader then keeps 32 characters. The version has 18 characters and
    // comes back with its first 16.
    ServerInfo info = InfoSample();
    // 127 bytes, then a two-byte character that would end past 128.
    info.title = std::string(127, 'a') + "\xc3\xa9";
    info.version = "1.2.3-beta.4567890";
    Packet answer;
    info.MakeAnswer(answer);
    ServerInfo read;
    ASSERT_TRUE(ServerInfo::ReadAnswer(answer, read));
    EXPECT_EQ(read.title.size(), 32u) << "cut to 128 bytes, then to 32 characters on receipt";
    EXPECT_EQ(read.version, "1.2.3-beta.45678");

    // The escape byte is dropped, while the printable characters after it stay. The lone 0xff is
    // not valid UTF-8 and comes back as the three bytes of U+FFFD.
    info.title = "Bad\x1b[2Jtitle\xff";
    info.MakeAnswer(answer);
    ASSERT_TRUE(ServerInfo::ReadAnswer(answer, read));
    EXPECT_EQ(read.title, "Bad[2Jtitle\xef\xbf\xbd");
}

struct MalformedInfoCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only characters
    // googletest accepts there.
    const char* name;
    Packet packet;
};

class MalformedServerInfoTest : public ::testing::TestWithParam<MalformedInfoCase>
{
};

TEST_P(MalformedServerInfoTest, IsNeitherARequestNorAnAnswer)
{
    std::uint64_t nonce = 0;
    ServerInfo info;
    EXPECT_FALSE(ServerInfo::ReadRequest(GetParam().packet, nonce));
    EXPECT_FALSE(ServerInfo::ReadAnswer(GetParam().packet, info));
}

// The cases lie close to a well-formed packet, so that a refusal points at one fault: a trailing
// space in the text, a nonce of four bytes, a second nonce, a missing info section. The length
// cases go one past the limit, 129 for a title and 17 for a version, and really supply that many
// bytes, so the section is not short as well.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, MalformedServerInfoTest,
    ::testing::Values(
        MalformedInfoCase{"RequestWithoutRecord", InfoWithSections(MessageType::ServerInfoRequest,
                                                                   "server info request", {})},
        MalformedInfoCase{"RequestWithAnotherText",
                          InfoWithSections(MessageType::ServerInfoRequest, "server info request ",
                                           {{kNonce, PutInfoNonce}})},
        MalformedInfoCase{"ShortNonce",
                          InfoWithSections(MessageType::ServerInfoRequest, "server info request",
                                           {{kNonce, [](SectionWriter& w) { w.PutU32(42); }}})},
        MalformedInfoCase{"TwoNonces",
                          InfoWithSections(MessageType::ServerInfoRequest, "server info request",
                                           {{kNonce, PutInfoNonce}, {kNonce, PutInfoNonce}})},
        MalformedInfoCase{
            "AnswerWithoutInfo",
            InfoWithSections(MessageType::ServerInfo, "server info", {{kNonce, PutInfoNonce}})},
        MalformedInfoCase{"TitleTooLong", InfoWithSections(MessageType::ServerInfo, "server info",
                                                           {{kNonce, PutInfoNonce},
                                                            {kInfo, InfoSectionFields(129, 3)}})},
        MalformedInfoCase{"VersionTooLong", InfoWithSections(MessageType::ServerInfo, "server info",
                                                             {{kNonce, PutInfoNonce},
                                                              {kInfo, InfoSectionFields(7, 17)}})},
        MalformedInfoCase{
            "BytesAfterTheFields",
            InfoWithSections(MessageType::ServerInfo, "server info",
                             {{kNonce, PutInfoNonce}, {kInfo, InfoSectionFields(7, 3, 1)}})},
        MalformedInfoCase{
            "VersionCutShort",
            InfoWithSections(MessageType::ServerInfo, "server info",
                             {{kNonce, PutInfoNonce}, {kInfo, InfoSectionFields(7, 3, -1)}})}),
    [](const ::testing::TestParamInfo<MalformedInfoCase>& info) { return info.param.name; });
