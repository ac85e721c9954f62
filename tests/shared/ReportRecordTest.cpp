/*
 * Checks the binary record that follows the text in a packet: what is written must read back the
 * same, and bad input must be refused or ignored by fixed rules. A record is a 7-byte header of
 * magic, version and body length, then sections of kind, length and payload. Packets are filled
 * either by the real writers or by lambdas that put raw fields into sections, and both go through
 * the same readers. Results are told apart as Read, Absent when there is nothing usable, and
 * Malformed when the frame or a section breaks a rule.
 */
#include "Net/ArenaSize.h"
#include "Net/Packet.h"
#include "Net/ReportExtension.h"
#include "Net/SessionToken.h"
#include "Net/SpectatorSection.h"
#include "Record/RecordFormat.h"
#include "Record/RecordReader.h"
#include "Record/RecordWriter.h"
#include "Record/SectionKind.h"
#include "Record/SectionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr std::uint8_t kMotion = static_cast<std::uint8_t>(SectionKind::Motion);
constexpr std::uint8_t kShots = static_cast<std::uint8_t>(SectionKind::Shots);
constexpr std::uint8_t kHits = static_cast<std::uint8_t>(SectionKind::Hits);
constexpr std::uint8_t kLink = static_cast<std::uint8_t>(SectionKind::Link);
// The first byte of the record in a "Player position update" report.
constexpr int kRecordOffset = 63;

// The text is 22 characters and a NUL, 23 bytes. With the record at byte 63 of the packet, the
// message field begins at 63 - 23 = 40. Another text would move the record, and kRecordOffset and
// the 23 used further down would have to follow.
Packet PositionReport()
{
    Packet packet;
    packet.Init(7, MessageType::PlayerPosition, "Player position update", 3);
    return packet;
}

ShotReport Shot(std::uint32_t id)
{
    // The values depend on the id, so shots that get mixed up show: Shot(5) spawns at x 105 and
    // fires at 4000000005, a time above the signed 32-bit range. The direction has length 1, as
    // 0.36 + 0.64 = 1, which the reader's length limit accepts.
    ShotReport shot;
    shot.id = id;
    shot.spawn = Vector2<float>(100.0f + static_cast<float>(id), -250.5f);
    shot.direction = Vector2<float>(0.6f, -0.8f);
    shot.fireTime = 4000000000u + id;
    return shot;
}

// Everything a report can carry, each section at its largest.
ReportExtension FullExtension()
{
    ReportExtension extension;
    extension.hasMotion = true;
    // Sixteen below the point where 32 bits wrap, so a time taken as signed or cut short on the
    // way would not come back equal.
    extension.sendTime = 0xFFFFFFF0u;
    extension.velocity = Vector2<float>(-200.0f, 200.0f);
    extension.hasShots = true;
    for (std::uint32_t id = 1; id <= ReportExtension::kMaxShots; ++id)
    {
        extension.shots.push_back(Shot(id));
    }
    extension.hasHits = true;
    extension.respawns = 41;
    extension.hitTableSize = 40;
    // The slice ends exactly where the table does: 24 + 16 rows = 40. A start one higher would run
    // past the table, which the reader refuses.
    extension.hitSliceStart = 24;
    for (std::uint64_t row = 0; row < ReportExtension::kMaxHitSlice; ++row)
    {
        // Shooters rise by one from a nonzero base because the reader refuses a shooter that is
        // zero or comes twice. The first row has a count of 0, which is allowed.
        extension.hitSlice.push_back(
            {0x1122334455667788ULL + row, static_cast<std::uint32_t>(row)});
    }
    return extension;
}

// A record whose sections are given as they are, whatever they hold.
struct RawSection
{
    std::uint8_t kind;
    // Writes the payload alone. AddSection puts the kind and length before it, so a case can spoil
    // what a section holds while its frame stays whole.
    std::function<void(SectionWriter&)> fill;
};

// Writes the sections straight into the packet's message field, after the text. Going round
// ReportExtension::WriteTo is the point: that way a report can hold sections which the real writer
// would not produce.
Packet ReportWithSections(const std::vector<RawSection>& sections)
{
    Packet packet = PositionReport();
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordWriter record(region, capacity);
    for (const RawSection& section : sections)
    {
        SectionWriter payload;
        section.fill(payload);
        // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
        // Packet. A section that does not fit is reported here and the loop goes on.
        EXPECT_TRUE(record.AddSection(section.kind, payload));
    }
    return packet;
}

// Twelve bytes, 4 for the time and 8 for the velocity, the same length that WriteTo gives a motion
// section.
void GoodMotion(SectionWriter& writer)
{
    writer.PutU32(1234);
    writer.PutVector(Vector2<float>(200.0f, 0.0f));
}

// Eight bytes: 4 for the counter and 2 for each figure. Both figures are within range; 60001 and
// 1001 in the link test below are not.
void GoodLink(SectionWriter& writer)
{
    writer.PutU32(77);
    writer.PutU16(12);
    writer.PutU16(250);
}

// One shot takes 24 bytes: 4 for the id, 8 for each vector and 4 for the fire time. Values go out
// unchecked, so a case can send NaN or a point too far away.
void PutShot(SectionWriter& writer, const ShotReport& shot)
{
    writer.PutU32(shot.id);
    writer.PutVector(shot.spawn);
    writer.PutVector(shot.direction);
    writer.PutU32(shot.fireTime);
}

// Nine bytes, with the respawns fixed at 2. The caller adds the rows, 12 bytes each: 8 for the
// shooter and 4 for the count. Nothing here compares size, start, count and rows, so the cases can
// make them disagree.
void PutHitsHeader(SectionWriter& writer, std::uint16_t size, std::uint16_t start,
                   std::uint8_t count)
{
    writer.PutU32(2);
    writer.PutU16(size);
    writer.PutU16(start);
    writer.PutU8(count);
}
} // namespace

TEST(ReportRecord, EverySectionAtItsLargestFitsAfterThePositionText)
{
    Packet packet = PositionReport();
    const ReportExtension sent = FullExtension();
    ASSERT_TRUE(sent.WriteTo(packet));
    // The text an older peer prints is untouched, the record starts after its NUL.
    EXPECT_EQ(packet.GetBody().MessageText(), "Player position update");
    EXPECT_EQ(std::memcmp(packet.Bytes() + kRecordOffset, RecordFormat::kMagic, 4), 0);

    ReportExtension received;
    ASSERT_EQ(ReportExtension::ReadFrom(packet, received), RecordReader::Result::Read);
    EXPECT_TRUE(received.hasMotion);
    EXPECT_EQ(received.sendTime, sent.sendTime);
    // The floats are compared exactly, so the wire has to carry them without rounding.
    EXPECT_EQ(received.velocity.x, sent.velocity.x);
    EXPECT_EQ(received.velocity.y, sent.velocity.y);
    // Asserted before the loop, which indexes sent.shots by the number of shots received.
    ASSERT_EQ(received.shots.size(), ReportExtension::kMaxShots);
    for (std::size_t index = 0; index < received.shots.size(); ++index)
    {
        EXPECT_EQ(received.shots[index].id, sent.shots[index].id);
        EXPECT_EQ(received.shots[index].spawn.x, sent.shots[index].spawn.x);
        EXPECT_EQ(received.shots[index].spawn.y, sent.shots[index].spawn.y);
        EXPECT_EQ(received.shots[index].direction.x, sent.shots[index].direction.x);
        EXPECT_EQ(received.shots[index].direction.y, sent.shots[index].direction.y);
        EXPECT_EQ(received.shots[index].fireTime, sent.shots[index].fireTime);
    }
    EXPECT_EQ(received.respawns, 41u);
    EXPECT_EQ(received.hitTableSize, 40u);
    EXPECT_EQ(received.hitSliceStart, 24u);
    ASSERT_EQ(received.hitSlice.size(), ReportExtension::kMaxHitSlice);
    // Rows count from 0, so the last of 16 carries the base plus 15, and 15 as its count.
    EXPECT_EQ(received.hitSlice.back().shooter, 0x1122334455667788ULL + 15);
    EXPECT_EQ(received.hitSlice.back().count, 15u);
}

TEST(ReportRecord, IntegersAreLittleEndianOnTheWire)
{
    Packet packet = PositionReport();
    ReportExtension sent;
    sent.hasMotion = true;
    sent.sendTime = 0x01020304u;
    ASSERT_TRUE(sent.WriteTo(packet));
    // Offsets from here: magic at 0 to 3, version at 4, body length at 5 and 6, then the first
    // section with its kind at 7, its length at 8 and 9 and its payload from 10.
    const unsigned char* record = packet.Bytes() + kRecordOffset;
    EXPECT_EQ(record[4], RecordFormat::kVersion);
    // Body: one section of 3 + 12 bytes.
    EXPECT_EQ(record[5], 15);
    // The high byte of the 16-bit body length. 15 is 0x000F, so the low byte holds 15 and this one
    // 0.
    EXPECT_EQ(record[6], 0);
    EXPECT_EQ(record[7], kMotion);
    EXPECT_EQ(record[8], 12);
    EXPECT_EQ(record[9], 0);
    // 0x01020304 with its lowest byte first. It opens the motion payload, at 7 header bytes + 3
    // section header bytes = 10.
    const unsigned char sendTime[4] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(record + 10, sendTime, 4), 0);
}

TEST(ReportRecord, AReportWithoutOneIsAbsentAndLeavesTheOutputAlone)
{
    ReportExtension out;
    // A marker. Absent has to leave the output as it was, whereas Malformed clears it, as
    // MalformedRecord checks.
    out.respawns = 9;
    EXPECT_EQ(ReportExtension::ReadFrom(PositionReport(), out), RecordReader::Result::Absent);
    EXPECT_EQ(out.respawns, 9u);
    // Text that fills the field leaves no room after it.
    Packet full = PositionReport();
    // No NUL is left in the field, so there is no end of text for a record to start behind:
    // reading finds none and writing fails.
    std::memset(full.GetBody().message, 'x', PacketBody::kMessageSize);
    EXPECT_EQ(ReportExtension::ReadFrom(full, out), RecordReader::Result::Absent);
    EXPECT_FALSE(FullExtension().WriteTo(full));
    // Another version is another layout, not ours to guess at.
    Packet later = PositionReport();
    ASSERT_TRUE(FullExtension().WriteTo(later));
    // Byte 4 is the version. The rest of the record is good, so the version by itself turns Read
    // into Absent, and not into Malformed.
    later.Bytes()[kRecordOffset + 4] = RecordFormat::kVersion + 1;
    EXPECT_EQ(ReportExtension::ReadFrom(later, out), RecordReader::Result::Absent);
}

TEST(ReportRecord, UnknownKindsAreSkippedWhereverTheyStand)
{
    // The motion section stands between kinds this reader does not use, so it has to step over
    // them by their length. Their payload is not judged: the NaN in kind 201 does no harm, nor
    // does a token section with nothing in it.
    const Packet packet = ReportWithSections({
        {200, [](SectionWriter& writer) { writer.PutU64(~0ULL); }},
        {kMotion, &GoodMotion},
        {static_cast<std::uint8_t>(SectionKind::SessionToken), [](SectionWriter&) {}},
        {201, [](SectionWriter& writer) { writer.PutFloat(std::nanf("")); }},
    });
    ReportExtension out;
    ASSERT_EQ(ReportExtension::ReadFrom(packet, out), RecordReader::Result::Read);
    EXPECT_TRUE(out.hasMotion);
    EXPECT_EQ(out.sendTime, 1234u);
    EXPECT_FALSE(out.hasShots);
    EXPECT_FALSE(out.hasHits);
}

TEST(ReportRecord, ShotsThatDoNotFitAreDroppedOldestFirst)
{
    Packet packet = PositionReport();
    // A longer text leaves room for a few shots only.
    std::memset(packet.GetBody().message, 'x', 700);
    ReportExtension sent = FullExtension();
    // One shot over the cap as well as over the room. It has the highest id and stands last, where
    // the newest shot is expected.
    sent.shots.push_back(Shot(17));
    ASSERT_TRUE(sent.WriteTo(packet));
    ReportExtension received;
    ASSERT_EQ(ReportExtension::ReadFrom(packet, received), RecordReader::Result::Read);
    EXPECT_TRUE(received.hasMotion);
    EXPECT_TRUE(received.hasHits);
    // Has to stop the test when it fails, as front() and back() need at least one element.
    ASSERT_FALSE(received.shots.empty());
    EXPECT_LT(received.shots.size(), ReportExtension::kMaxShots);
    EXPECT_EQ(received.shots.back().id, 17u);
    // The survivors are consecutive ids up to 17. If five are left they are 13 to 17, and 18 - 5 =
    // 13.
    EXPECT_EQ(received.shots.front().id, 18u - received.shots.size());
}

// Each case breaks one bound; the whole record is then ignored, the good
// sections beside the bad one included.
struct MalformedCase
{
    // Becomes part of the test's name, so it has to be unique in the suite and free of spaces and
    // punctuation.
    const char* name;
    std::vector<RawSection> sections;
};

class MalformedRecord : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedRecord, IsIgnoredWhole)
{
    // The good section goes first, so the reader has already accepted something by the time it
    // meets the bad one. It is also the first of the two sections in MotionTwice, whose own list
    // holds just one.
    std::vector<RawSection> sections = {{kMotion, &GoodMotion}};
    for (const RawSection& section : GetParam().sections)
    {
        sections.push_back(section);
    }
    const Packet packet = ReportWithSections(sections);
    // The output starts full, so the checks below show that the reader cleared it. With a fresh
    // object the false flags would prove nothing.
    ReportExtension out = FullExtension();
    EXPECT_EQ(ReportExtension::ReadFrom(packet, out), RecordReader::Result::Malformed);
    EXPECT_FALSE(out.hasMotion);
    EXPECT_FALSE(out.hasShots);
    EXPECT_FALSE(out.hasHits);
    EXPECT_TRUE(out.shots.empty());
    EXPECT_TRUE(out.hitSlice.empty());
}

// Constants at namespace scope can be used in the lambdas below without a capture.
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// A shots payload is 1 + 24 * count bytes and a hits payload 9 + 12 * count. Cases aimed at a
// value or a cap keep to these lengths, because a wrong length would get the record refused anyway
// and the case would pass even with its own check gone. Keep to this when adding cases.
INSTANTIATE_TEST_SUITE_P(
    Bounds, MalformedRecord,
    ::testing::Values(
        MalformedCase{"MotionTwice", {{kMotion, &GoodMotion}}},
        MalformedCase{"MotionShort",
                      {{kShots, [](SectionWriter& w) { w.PutU8(0); }},
                       {kMotion, [](SectionWriter& w) { w.PutU32(1); }}}},
        MalformedCase{"ShotsLong",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            // A count of 0 calls for a payload of one byte; the next line makes it
                            // two.
                            w.PutU8(0);
                            w.PutU8(0);
                        }}}},
        MalformedCase{"ShotsCountBeyondPayload",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            // Two shots need 1 + 48 = 49 bytes, but one shot follows and the
                            // payload ends after 25.
                            w.PutU8(2);
                            PutShot(w, Shot(1));
                        }}}},
        MalformedCase{"ShotsOverCap",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            w.PutU8(ReportExtension::kMaxShots + 1);
                            // Ids 0 to kMaxShots make kMaxShots + 1 shots, as many as the count
                            // says. The length is therefore right and the cap is what refuses
                            // them.
                            for (std::uint32_t id = 0; id <= ReportExtension::kMaxShots; ++id)
                            {
                                PutShot(w, Shot(id));
                            }
                        }}}},
        MalformedCase{"ShotIdTwice",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            w.PutU8(2);
                            // Each of the two is good by itself; what is refused is the id coming
                            // again in the same section.
                            PutShot(w, Shot(5));
                            PutShot(w, Shot(5));
                        }}}},
        MalformedCase{"ShotSpawnNaN",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            ShotReport shot = Shot(1);
                            // NaN compares false with everything, so a check that merely asks
                            // whether a value is above the limit would let it through.
                            shot.spawn.y = kQuietNaN;
                            w.PutU8(1);
                            PutShot(w, shot);
                        }}}},
        MalformedCase{"ShotSpawnFarAway",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            ShotReport shot = Shot(1);
                            // A float holds whole numbers of this size exactly, so the value is
                            // not rounded back to -1000000.
                            shot.spawn.x = -1000001.0f;
                            w.PutU8(1);
                            PutShot(w, shot);
                        }}}},
        MalformedCase{"ShotFasterThanAUnitDirection",
                      {{kShots,
                        [](SectionWriter& w)
                        {
                            ShotReport shot = Shot(1);
                            // The length is 5, from 9 + 16 = 25. Both parts are finite and small,
                            // so it takes the check of the length, not one of the single
                            // coordinates, to refuse this shot.
                            shot.direction = Vector2<float>(3.0f, 4.0f);
                            w.PutU8(1);
                            PutShot(w, shot);
                        }}}},
        MalformedCase{"VelocityInfinite",
                      {{250,
                        [](SectionWriter& w)
                        {
                            // An unknown section before it changes nothing.
                            w.PutU8(1);
                        }},
                       {kHits,
                        [](SectionWriter& w)
                        {
                            // A good section: one row in a table of one. It is read before the bad
                            // shots and has to be dropped with them.
                            PutHitsHeader(w, 1, 0, 1);
                            w.PutU64(9);
                            w.PutU32(1);
                        }},
                       {kShots,
                        [](SectionWriter& w)
                        {
                            ShotReport shot = Shot(1);
                            // It is the direction of a shot that is infinite here; the velocity in
                            // the motion section stays good.
                            shot.direction.x = kInfinity;
                            w.PutU8(1);
                            PutShot(w, shot);
                        }}}},
        MalformedCase{"HitSliceBeyondTable",
                      {{kHits,
                        [](SectionWriter& w)
                        {
                            // The slice starts at 2 and has two rows, so it ends at 4, past a
                            // table of 3.
                            PutHitsHeader(w, 3, 2, 2);
                            w.PutU64(9);
                            w.PutU32(1);
                            w.PutU64(10);
                            w.PutU32(1);
                        }}}},
        MalformedCase{"HitTableTooLong",
                      {{kHits, [](SectionWriter& w)
                        { PutHitsHeader(w, ReportExtension::kMaxHitTable + 1, 0, 0); }}}},
        MalformedCase{"HitSliceOverCap",
                      {{kHits,
                        [](SectionWriter& w)
                        {
                            // The slice lies within a table of 100 and the rows match the count,
                            // which leaves the cap on the slice as the rule at stake.
                            PutHitsHeader(w, 100, 0, ReportExtension::kMaxHitSlice + 1);
                            // Counting starts at 1 because a shooter of 0 would be refused for a
                            // reason of its own.
                            for (std::uint64_t row = 1; row <= ReportExtension::kMaxHitSlice + 1;
                                 ++row)
                            {
                                w.PutU64(row);
                                w.PutU32(1);
                            }
                        }}}},
        MalformedCase{"HitShooterZero",
                      {{kHits,
                        [](SectionWriter& w)
                        {
                            PutHitsHeader(w, 1, 0, 1);
                            // Size, start, count and length all agree, so the zero shooter alone
                            // has to be enough for a refusal.
                            w.PutU64(0);
                            w.PutU32(1);
                        }}}},
        MalformedCase{"HitShooterTwice",
                      {{kHits,
                        [](SectionWriter& w)
                        {
                            PutHitsHeader(w, 2, 0, 2);
                            w.PutU64(9);
                            w.PutU32(1);
                            // The same shooter with a different count. Which of the two holds
                            // could not be told, so neither is taken.
                            w.PutU64(9);
                            w.PutU32(2);
                        }}}},
        MalformedCase{"EmptySliceAwayFromTheStart",
                      {{kHits, [](SectionWriter& w) { PutHitsHeader(w, 5, 3, 0); }}}},
        MalformedCase{"LinkShort",
                      {{kLink,
                        [](SectionWriter& w)
                        {
                            // Six bytes where a link takes eight: the second figure is left out.
                            w.PutU32(1);
                            w.PutU16(3);
                        }}}},
        MalformedCase{"LinkTwice", {{kLink, &GoodLink}, {kLink, &GoodLink}}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(ReportRecord, FramesThatDoNotHoldTogetherAreMalformed)
{
    // Stays good for the whole test. The damaged packets below are copies of it, so one kind of
    // damage does not carry over into the next.
    Packet packet = PositionReport();
    ASSERT_TRUE(FullExtension().WriteTo(packet));
    unsigned char* record = packet.Bytes() + kRecordOffset;
    // The room behind the text: the field less the 22 characters and their NUL.
    const std::size_t capacity = PacketBody::kMessageSize - 23;
    ReportExtension out;

    // The body claims more than the field holds.
    Packet oversized = packet;
    // Bytes 5 and 6 are the body length, so the record now claims 65535 bytes.
    oversized.Bytes()[kRecordOffset + 5] = 0xFF;
    oversized.Bytes()[kRecordOffset + 6] = 0xFF;
    EXPECT_EQ(ReportExtension::ReadFrom(oversized, out), RecordReader::Result::Malformed);

    // Cut anywhere inside: the region ends before the body does.
    const std::size_t size = 7 + (record[5] | (record[6] << 8));
    // Begins with the bare header and goes on in steps of 13, staying below size. The header is
    // thus whole at each cut, while the body it announces is not.
    for (std::size_t cut = RecordFormat::kHeaderSize; cut < size; cut += 13)
    {
        EXPECT_EQ(ReportExtension::ReadRegion(record, cut, out), RecordReader::Result::Malformed)
            << cut;
    }
    // A region that ends exactly with the body is enough. The next line hands over the whole field
    // instead: bytes behind the body are not held against the record.
    EXPECT_EQ(ReportExtension::ReadRegion(record, size, out), RecordReader::Result::Read);
    EXPECT_EQ(ReportExtension::ReadRegion(record, capacity, out), RecordReader::Result::Read);

    // A body shorter than its first section's header, or than that section.
    Packet shortBody = packet;
    // Two bytes cannot even hold the 3-byte header of a section.
    shortBody.Bytes()[kRecordOffset + 5] = 2;
    shortBody.Bytes()[kRecordOffset + 6] = 0;
    EXPECT_EQ(ReportExtension::ReadFrom(shortBody, out), RecordReader::Result::Malformed);
    // Five bytes hold a section header and 2 bytes of payload, fewer than the section's own length
    // asks for.
    shortBody.Bytes()[kRecordOffset + 5] = 5;
    EXPECT_EQ(ReportExtension::ReadFrom(shortBody, out), RecordReader::Result::Malformed);

    // A section that claims to run past the body.
    Packet overrun = packet;
    overrun.Bytes()[kRecordOffset + 8] = 0xF0;
    EXPECT_EQ(ReportExtension::ReadFrom(overrun, out), RecordReader::Result::Malformed);
}

TEST(ReportRecord, HostileBytesNeverYieldValuesOutsideTheBounds)
{
    // Random records behind a valid header, and random flips of a good one:
    // whatever comes back as read holds only bounded, finite values.
    std::mt19937 random(1905);
    Packet good = PositionReport();
    ASSERT_TRUE(FullExtension().WriteTo(good));
    // Counts the rounds that were read. Without it the test would also pass with a reader that
    // refuses everything.
    int readCount = 0;
    for (int round = 0; round < 4000; ++round)
    {
        // A fresh copy in each round, so damage does not add up until nothing can be read any
        // more.
        Packet packet = good;
        unsigned char* record = packet.Bytes() + kRecordOffset;
        if (round % 2 == 0)
        {
            // From 7 to 976 bytes, the header included. Filling starts at byte 7, so the magic and
            // version of the good record stay and the reader gets past them.
            const std::size_t length = 7 + random() % 970;
            for (std::size_t index = 7; index < length; ++index)
            {
                record[index] = static_cast<unsigned char>(random());
            }
            // In about three rounds of four the low byte is the true one, so the frame can hold
            // and the sections get looked at; otherwise the body length is usually wrong. A body
            // of 300 bytes is stored as 44 and 1, since 256 + 44 = 300.
            record[5] = static_cast<unsigned char>(random() % 4 == 0 ? random() : length - 7);
            record[6] = static_cast<unsigned char>((length - 7) >> 8);
        }
        else
        {
            for (int flip = 0; flip < 3; ++flip)
            {
                // Hits bytes 5 to 504: the magic and version are spared, the body length is not.
                // Two flips may fall on the same bit and cancel out.
                record[5 + random() % 500] ^= static_cast<unsigned char>(1u << (random() % 8));
            }
        }
        ReportExtension out;
        const RecordReader::Result result = ReportExtension::ReadFrom(packet, out);
        if (result != RecordReader::Result::Read)
        {
            continue;
        }
        ++readCount;
        EXPECT_LE(out.shots.size(), ReportExtension::kMaxShots);
        EXPECT_LE(out.hitSlice.size(), ReportExtension::kMaxHitSlice);
        // The same rule as in HitSliceBeyondTable, here for whatever numbers the random bytes
        // gave.
        EXPECT_LE(out.hitSliceStart + out.hitSlice.size(), out.hitTableSize);
        for (const ShotReport& shot : out.shots)
        {
            for (const float value :
                 {shot.spawn.x, shot.spawn.y, shot.direction.x, shot.direction.y})
            {
                EXPECT_TRUE(std::isfinite(value));
                EXPECT_LE(std::fabs(value), RecordFormat::kCoordinateLimit);
            }
            // The two parts can each be within bounds while the vector is too long, so its length
            // is checked as well.
            EXPECT_LE(std::hypot(shot.direction.x, shot.direction.y),
                      ReportExtension::kMaxDirectionLength);
        }
        EXPECT_TRUE(std::isfinite(out.velocity.x) && std::isfinite(out.velocity.y));
    }
    // Some flips land where they break nothing: the good path ran too.
    EXPECT_GT(readCount, 0);
}

namespace
{
constexpr std::uint8_t kArena = static_cast<std::uint8_t>(SectionKind::Arena);
constexpr std::uint8_t kToken = static_cast<std::uint8_t>(SectionKind::SessionToken);

// Does for a Welcome what ReportWithSections does for a report. Region looks for the room behind
// the text the packet has, so it serves here too, although the text is shorter and the record
// starts earlier.
Packet WelcomeWithSections(const std::vector<RawSection>& sections)
{
    Packet packet;
    packet.Init(1, MessageType::Welcome, "welcome", 5);
    std::size_t capacity = 0;
    unsigned char* region = ReportExtension::Region(packet, capacity);
    RecordWriter record(region, capacity);
    for (const RawSection& section : sections)
    {
        SectionWriter payload;
        section.fill(payload);
        EXPECT_TRUE(record.AddSection(section.kind, payload));
    }
    return packet;
}

RawSection ArenaOf(std::uint32_t width, std::uint32_t height)
{
    // Width and height are captured by value because the lambda runs later, when this call and its
    // parameters are gone.
    return {kArena, [width, height](SectionWriter& writer)
            {
                writer.PutU32(width);
                writer.PutU32(height);
            }};
}

// Nine bytes: 8 for the token's value and one more, here 0. The ArenaRecord cases below rely on it
// being read as a good token.
const RawSection kGoodToken = {kToken, [](SectionWriter& writer)
                               {
                                   writer.PutU64(0xA1B2C3D4E5F60718ULL);
                                   writer.PutU8(0);
                               }};

struct ArenaCase
{
    const char* name;
    std::vector<RawSection> sections;
    RecordReader::Result arena;
    // Compared only when the arena is expected to be read; the other cases put 0 here.
    std::uint32_t width;
    // Whatever becomes of the arena, the token beside it.
    RecordReader::Result token;
};

class ArenaRecord : public ::testing::TestWithParam<ArenaCase>
{
};
} // namespace

// A Welcome's arena is read on its own: sizes out of bounds leave no arena
// and the token beside it still counts; a section that is not two sizes, or
// comes twice, is malformed.
TEST_P(ArenaRecord, IsReadBesideTheToken)
{
    const ArenaCase& arenaCase = GetParam();
    const Packet packet = WelcomeWithSections(arenaCase.sections);
    ArenaSize arena;
    // A marker no accepted arena can have, since widths below 200 are turned down. If it is still
    // 7 afterwards, the reader left the output alone.
    arena.width = 7;
    EXPECT_EQ(ArenaSize::ReadFrom(packet, arena), arenaCase.arena);
    EXPECT_EQ(arena.width, arenaCase.arena == RecordReader::Result::Read ? arenaCase.width : 7u);
    // The token has a reader of its own that goes over the same packet, so trouble with the arena
    // must not change its result.
    SessionToken token;
    EXPECT_EQ(SessionToken::ReadFrom(packet, token), arenaCase.token);
}

// The bounds belong to the range: a width of 200 and a height of 100000 are read, 199 and 100001
// are not. Sizes out of bounds give Absent, a wrong length or a second section Malformed. In Short
// the token is still read beside a malformed arena.
INSTANTIATE_TEST_SUITE_P(
    Sections, ArenaRecord,
    ::testing::Values(ArenaCase{"Alone",
                                {ArenaOf(2000, 1500)},
                                RecordReader::Result::Read,
                                2000,
                                RecordReader::Result::Absent},
                      ArenaCase{"AfterTheToken",
                                {kGoodToken, ArenaOf(200, 100000)},
                                RecordReader::Result::Read,
                                200,
                                RecordReader::Result::Read},
                      ArenaCase{"NoneBesideTheToken",
                                {kGoodToken},
                                RecordReader::Result::Absent,
                                0,
                                RecordReader::Result::Read},
                      ArenaCase{"TooNarrow",
                                {ArenaOf(199, 1500), kGoodToken},
                                RecordReader::Result::Absent,
                                0,
                                RecordReader::Result::Read},
                      ArenaCase{"TooHigh",
                                {kGoodToken, ArenaOf(2000, 100001)},
                                RecordReader::Result::Absent,
                                0,
                                RecordReader::Result::Read},
                      ArenaCase{"Zero",
                                {ArenaOf(0, 0), kGoodToken},
                                RecordReader::Result::Absent,
                                0,
                                RecordReader::Result::Read},
                      ArenaCase{"Twice",
                                {ArenaOf(2000, 1500), ArenaOf(3000, 1500)},
                                RecordReader::Result::Malformed,
                                0,
                                RecordReader::Result::Absent},
                      ArenaCase{"Short",
                                {kGoodToken,
                                 {kArena, [](SectionWriter& writer) { writer.PutU32(2000); }}},
                                RecordReader::Result::Malformed,
                                0,
                                RecordReader::Result::Read},
                      ArenaCase{"Long",
                                {{kArena,
                                  [](SectionWriter& writer)
                                  {
                                      // Nine bytes in all, one more than the two sizes take.
                                      writer.PutU32(2000);
                                      writer.PutU32(1500);
                                      writer.PutU8(0);
                                  }}},
                                RecordReader::Result::Malformed,
                                0,
                                RecordReader::Result::Absent}),
    [](const ::testing::TestParamInfo<ArenaCase>& info) { return info.param.name; });

// The server writes the token and the arena one after the other, each
// keeping what the other wrote, in either order.
TEST(ArenaRecordWriting, KeepsTheTokenInEitherOrder)
{
    // Both orders run on a packet of their own, so neither writer can count on being the first.
    for (const bool tokenFirst : {true, false})
    {
        Packet packet;
        packet.Init(1, MessageType::Welcome, "welcome", 5);
        SessionToken token;
        token.value = 0x0102030405060708ULL;
        ArenaSize arena;
        arena.width = 2000;
        arena.height = 1500;
        if (tokenFirst)
        {
            ASSERT_TRUE(token.WriteTo(packet));
        }
        // Whichever writer comes second finds a record already there and has to add to it;
        // starting a new one would lose the first section.
        ASSERT_TRUE(arena.WriteTo(packet));
        if (!tokenFirst)
        {
            ASSERT_TRUE(token.WriteTo(packet));
        }
        EXPECT_EQ(packet.GetBody().MessageText(), "welcome");
        ArenaSize readArena;
        SessionToken readToken;
        ASSERT_EQ(ArenaSize::ReadFrom(packet, readArena), RecordReader::Result::Read);
        ASSERT_EQ(SessionToken::ReadFrom(packet, readToken), RecordReader::Result::Read);
        EXPECT_EQ(readArena.width, 2000u);
        EXPECT_EQ(readArena.height, 1500u);
        EXPECT_EQ(readToken.value, token.value);
        // Written again, the section is replaced, not repeated.
        arena.width = 3000;
        // If the section were added a second time, the read below would give Malformed, as in the
        // Twice case. Read together with 3000 shows that the old one is gone.
        ASSERT_TRUE(arena.WriteTo(packet));
        ASSERT_EQ(ArenaSize::ReadFrom(packet, readArena), RecordReader::Result::Read);
        EXPECT_EQ(readArena.width, 3000u);
        // Replacing the arena must not cost the token its place in the record.
        ASSERT_EQ(SessionToken::ReadFrom(packet, readToken), RecordReader::Result::Read);
    }
}

// The link's figures travel with the rest; figures out of range make that
// section alone ignored, the motion beside it still read.
TEST(ReportRecord, TheLinkIsWrittenAndReadAndFiguresOutOfRangeAreIgnoredAlone)
{
    Packet packet = PositionReport();
    ReportExtension sent = FullExtension();
    sent.hasLink = true;
    sent.linkCounter = 0xFFFFFFFEu;
    sent.ping = 3;
    // A value the reader lets through as it is and hands back unchanged, while a loss of 1001
    // below is turned down.
    sent.loss = ReportExtension::kUnknown;
    ASSERT_TRUE(sent.WriteTo(packet));
    ReportExtension received;
    ASSERT_EQ(ReportExtension::ReadFrom(packet, received), RecordReader::Result::Read);
    EXPECT_TRUE(received.hasLink);
    EXPECT_EQ(received.linkCounter, 0xFFFFFFFEu);
    EXPECT_EQ(received.ping, 3u);
    EXPECT_EQ(received.loss, ReportExtension::kUnknown);
    EXPECT_EQ(received.shots.size(), ReportExtension::kMaxShots);

    // In each pair one figure is out of range and the other good, so the two limits are tested
    // apart.
    for (const auto& figures : {std::pair<std::uint16_t, std::uint16_t>{60001, 0},
                                std::pair<std::uint16_t, std::uint16_t>{10, 1001}})
    {
        // Capturing by reference is fine here because ReportWithSections calls the lambda before
        // it returns.
        const Packet odd = ReportWithSections({{kMotion, &GoodMotion},
                                               {kLink, [&figures](SectionWriter& w)
                                                {
                                                    w.PutU32(5);
                                                    w.PutU16(figures.first);
                                                    w.PutU16(figures.second);
                                                }}});
        ReportExtension out;
        // Still Read: a link of the right length with odd figures is merely left out. LinkShort
        // and LinkTwice, where the shape is wrong, cost the whole record.
        ASSERT_EQ(ReportExtension::ReadFrom(odd, out), RecordReader::Result::Read);
        EXPECT_FALSE(out.hasLink) << figures.first << " " << figures.second;
        EXPECT_TRUE(out.hasMotion);
    }
}

// A spectator's greeting carries where it looks; the Welcome that takes it
// carries the section without a camera, beside the token.
TEST(SpectatorRecord, ReadsWhatItWroteBesideTheToken)
{
    Packet welcome;
    welcome.Init(1, MessageType::Welcome, "welcome", 5);
    SessionToken token;
    token.value = 0x0123456789abcdefULL;
    ASSERT_TRUE(token.WriteTo(welcome));
    // A default section has no camera. It is written into a record that already holds the token,
    // and both must be readable afterwards.
    ASSERT_TRUE(SpectatorSection{}.WriteTo(welcome));
    SpectatorSection read;
    // Set beforehand, so the false expected below has to come from the reader and not from the
    // default.
    read.hasCamera = true;
    ASSERT_EQ(SpectatorSection::ReadFrom(welcome, read), RecordReader::Result::Read);
    EXPECT_FALSE(read.hasCamera);
    SessionToken readToken;
    ASSERT_EQ(SessionToken::ReadFrom(welcome, readToken), RecordReader::Result::Read);
    EXPECT_EQ(readToken.value, token.value);

    Packet hello;
    hello.Init(9, MessageType::Hello, "Watcher", 0);
    SpectatorSection looking;
    looking.hasCamera = true;
    // Both numbers have an exact float form, so they can be compared with EXPECT_EQ afterwards.
    looking.camera = Vector2<float>(1250.5f, -40.0f);
    ASSERT_TRUE(looking.WriteTo(hello));
    // Uses the same object again, which the Welcome left without a camera, so the flag has to be
    // set by this read.
    ASSERT_EQ(SpectatorSection::ReadFrom(hello, read), RecordReader::Result::Read);
    EXPECT_TRUE(read.hasCamera);
    EXPECT_EQ(read.camera.x, 1250.5f);
    EXPECT_EQ(read.camera.y, -40.0f);
    EXPECT_EQ(hello.GetBody().MessageText(), "Watcher");
}

// What is not one spectator section of the right shape is refused whole.
TEST(SpectatorRecord, RefusesWhatIsNotOne)
{
    constexpr std::uint8_t kSpectator = static_cast<std::uint8_t>(SectionKind::Spectator);
    // Makes a payload of one flags byte and as many floats as asked for: x first, then 1.0. Two
    // floats give the 9 bytes of a good section, one float gives 5, which is too short.
    auto spectator = [](std::uint8_t flags, float x, int fields) -> RawSection
    {
        // Captured by value, since the lambda runs after this call has ended.
        return {kSpectator, [flags, x, fields](SectionWriter& writer)
                {
                    writer.PutU8(flags);
                    for (int field = 0; field < fields; ++field)
                    {
                        writer.PutFloat(field == 0 ? x : 1.0f);
                    }
                }};
    };
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<RawSection> sections;
        RecordReader::Result result;
    };
    // Flags of 1 mean a camera; 3 adds a second bit, which the reader does not know and so
    // refuses. The two sections in "twice" differ in content, so it is the second one of the kind
    // that is refused, not just an exact copy.
    const Case cases[] = {
        {"well formed", {kGoodToken, spectator(1, 1.0f, 2)}, RecordReader::Result::Read},
        {"none", {kGoodToken}, RecordReader::Result::Absent},
        {"twice", {spectator(1, 1.0f, 2), spectator(0, 0.0f, 2)}, RecordReader::Result::Malformed},
        {"camera not finite", {spectator(1, infinity, 2)}, RecordReader::Result::Malformed},
        {"camera too far", {spectator(1, 2.0e6f, 2)}, RecordReader::Result::Malformed},
        {"unknown flag", {spectator(3, 1.0f, 2)}, RecordReader::Result::Malformed},
        {"too short", {spectator(1, 1.0f, 1)}, RecordReader::Result::Malformed},
    };
    for (const Case& spectatorCase : cases)
    {
        SCOPED_TRACE(spectatorCase.name);
        const Packet packet = WelcomeWithSections(spectatorCase.sections);
        // New for each case, so a camera read earlier cannot make a later check pass.
        SpectatorSection read;
        EXPECT_EQ(SpectatorSection::ReadFrom(packet, read), spectatorCase.result);
        // The well formed case has the camera flag set, so here the flag must be true exactly when
        // the section was read. A refused camera must not leave it set.
        EXPECT_EQ(read.hasCamera, spectatorCase.result == RecordReader::Result::Read);
    }
}

// The one section of a kind: every single-section reader (token, arena,
// spectator, server info) leans on this step for what counts as once.
TEST(RecordReaderFindOne, FindsTheKindOnceOfAnAllowedLength)
{
    // Two numbers also used above as unknown kinds. FindOne is thus tested without the rules a
    // real section would bring along.
    constexpr std::uint8_t kWanted = 200;
    constexpr std::uint8_t kOther = 201;
    using Result = RecordReader::Result;
    struct Case
    {
        const char* name;
        // Kind and payload length of each section, in order.
        std::vector<std::pair<std::uint8_t, std::size_t>> sections;
        // Shortest and longest are themselves allowed: for 2 to 6, payloads of 2 and 6 bytes are
        // found while 1 and 7 are malformed.
        std::size_t shortest;
        std::size_t longest;
        Result result;
        // Bytes of the region to hand over, 0 for all of it; a cut falls inside
        // the record.
        std::size_t cut;
    };
    // In "broken frame" the header ends at 7, the wanted section at 7 + 3 + 4 = 14, the next
    // section's header at 17 and its payload at 25. Cutting at 20 leaves 3 of its 8 bytes, so the
    // frame breaks after the wanted section has gone by whole.
    const Case cases[] = {
        {"no record", {}, 4, 4, Result::Absent, 3},
        {"other kinds only", {{kOther, 4}, {kOther, 0}}, 4, 4, Result::Absent, 0},
        {"once among others", {{kOther, 2}, {kWanted, 4}, {kOther, 9}}, 4, 4, Result::Read, 0},
        {"twice", {{kWanted, 4}, {kWanted, 4}}, 4, 4, Result::Malformed, 0},
        {"twice, apart", {{kWanted, 4}, {kOther, 1}, {kWanted, 4}}, 0, 99, Result::Malformed, 0},
        {"too short", {{kWanted, 3}}, 4, 4, Result::Malformed, 0},
        {"too long", {{kWanted, 5}}, 4, 4, Result::Malformed, 0},
        {"shortest of a range", {{kWanted, 2}}, 2, 6, Result::Read, 0},
        {"longest of a range", {{kWanted, 6}}, 2, 6, Result::Read, 0},
        {"below a range", {{kWanted, 1}}, 2, 6, Result::Malformed, 0},
        {"above a range", {{kWanted, 7}}, 2, 6, Result::Malformed, 0},
        {"empty and allowed", {{kWanted, 0}}, 0, 6, Result::Read, 0},
        // The region ends inside the last section: the kind found before the
        // break does not count.
        {"broken frame", {{kWanted, 4}, {kOther, 8}}, 4, 4, Result::Malformed, 20},
    };
    for (const Case& findCase : cases)
    {
        SCOPED_TRACE(findCase.name);
        // Large enough for the longest case, "once among others", with 7 + 5 + 7 + 12 = 31 bytes.
        unsigned char region[128] = {};
        RecordWriter record(region, sizeof(region));
        const unsigned char* expectedPayload = nullptr;
        std::size_t expectedLength = 0;
        for (const auto& section : findCase.sections)
        {
            SectionWriter payload;
            for (std::size_t index = 0; index < section.second; ++index)
            {
                // The bytes rise from 0xA0, so a payload that is off by even one byte fails the
                // comparison below.
                payload.PutU8(static_cast<std::uint8_t>(0xA0 + index));
            }
            if (section.first == kWanted)
            {
                // Has to be worked out before AddSection, while Size() is still the place where
                // this section's header will go. In "once among others" it is 7 + 5 = 12, so the
                // payload is expected at 15.
                expectedPayload = region + record.Size() + RecordFormat::kSectionHeaderSize;
                expectedLength = section.second;
            }
            ASSERT_TRUE(record.AddSection(section.first, payload));
        }
        const std::size_t capacity = findCase.cut == 0 ? sizeof(region) : findCase.cut;
        // For "no record" the cut is 3, so Size() must count the header even before a section is
        // added. A cut at or behind the end would leave the record whole and test nothing.
        ASSERT_TRUE(findCase.cut < record.Size()) << "a cut falls inside the record";

        RecordReader::Section found;
        const Result result = RecordReader::FindOne(region, capacity, kWanted, findCase.shortest,
                                                    findCase.longest, found);
        EXPECT_EQ(result, findCase.result);
        if (result == Result::Read)
        {
            EXPECT_EQ(found.kind, kWanted);
            // Compares addresses, not content: the section found points into the region and is no
            // copy, so the region has to outlive it.
            EXPECT_EQ(found.payload, expectedPayload);
            // Has to stop the test when it fails, as the loop below reads as many bytes as this
            // length says.
            ASSERT_EQ(found.length, expectedLength);
            for (std::size_t index = 0; index < found.length; ++index)
            {
                EXPECT_EQ(found.payload[index], 0xA0 + index);
            }
        }
        else
        {
            // The object starts without a payload, and a search that fails has to leave it so,
            // even where a match had been passed already, as in "twice" and "broken frame".
            EXPECT_EQ(found.payload, nullptr) << "the section is left alone";
        }
    }
}
