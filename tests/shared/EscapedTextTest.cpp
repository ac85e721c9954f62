// Received text made safe to print: what is escaped and what is kept as it came.
#include "Util/EscapedText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
// One row of the table: the bytes that arrive and the exact text they must turn into.
struct EscapeCase
{
    const char* name;
    // A std::string, not a character pointer, so that a row can hold a zero byte. Such a row must
    // give its length, as std::string("a\0b", 3) does, or the text would end at the zero.
    std::string received;
    std::string printed;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside EscapeCase. It
// makes a failure show the row's name and keeps raw control bytes out of the test output.
void PrintTo(const EscapeCase& escapeCase, std::ostream* stream)
{
    *stream << escapeCase.name;
}

class EscapedTextTest : public ::testing::TestWithParam<EscapeCase>
{
};

bool HoldsAControlByte(const std::string& text)
{
    for (const char character : text)
    {
        // Where char is signed, a byte such as 0xc3 is negative and would pass for one below 0x20.
        // The cast keeps accented letters from counting as controls.
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7f)
        {
            return true;
        }
    }
    return false;
}
} // namespace

TEST_P(EscapedTextTest, EscapesWhatCouldActOnATerminalOrALog)
{
    const std::string printed = EscapedText(GetParam().received);
    EXPECT_EQ(printed, GetParam().printed);
    // Does not depend on the row's expected text, so a row that wrongly expects a raw control byte
    // fails too. It works on single bytes: a C1 control written as two bytes is caught by the
    // comparison above instead.
    EXPECT_FALSE(HoldsAControlByte(printed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedTextTest,
    ::testing::Values(
        EscapeCase{"Empty", "", ""},
        EscapeCase{"PlainText", "Player position update", "Player position update"},
        EscapeCase{"ForgedLine", "hi\nNetworkingComponentServer(): Client connected. ",
                   "hi\\x0aNetworkingComponentServer(): Client connected. "},
        EscapeCase{"CarriageReturnAndTab", "a\r\tb", "a\\x0d\\x09b"},
        EscapeCase{"TerminalEscape", "\x1b[2Jgone", "\\x1b[2Jgone"},
        EscapeCase{"EdgesOfC0AndDel", std::string("\x01\x1f\x20\x7e\x7f", 5), "\\x01\\x1f ~\\x7f"},
        EscapeCase{"Backslash", "C:\\x1b", "C:\\\\x1b"},
        EscapeCase{"Accents", "\xc3\xa9t\xc3\xa9 \xc3\xa0 No\xc3\xabl \xc3\xa7\xc3\xa3",
                   "\xc3\xa9t\xc3\xa9 \xc3\xa0 No\xc3\xabl \xc3\xa7\xc3\xa3"},
        EscapeCase{"ThreeAndFourByteLetters", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
                   "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
        EscapeCase{"C1ControlSequenceIntroducer",
                   "\xc2\x9b"
                   "31m",
                   "\\xc2\\x9b31m"},
        EscapeCase{"EdgesOfC1", "\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
        EscapeCase{"LoneContinuationAndBytesNeverInUtf8",
                   "a\x80"
                   "b\xff\xfe",
                   "a\\x80b\\xff\\xfe"},
        EscapeCase{"CutShortAtTheEnd", "ok\xc3", "ok\\xc3"},
        // Only the bad lead byte: the letter after it is read on its own.
        EscapeCase{"CutShortBeforeALetter", "\xe2\x82\xc3\xa9", "\\xe2\\x82\xc3\xa9"},
        EscapeCase{"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
        EscapeCase{"OverlongThreeBytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        EscapeCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        EscapeCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        EscapeCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        EscapeCase{"NulInside", std::string("a\0b", 3), "a\\x00b"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Every byte on its own: printable ASCII stays, the backslash doubles, and
// everything else, alone, is a control or not UTF-8 and comes out as \xNN.
TEST(EscapedTextSingleBytes, EachByteAloneIsKeptOrWrittenAsItsValue)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int value = 0; value < 256; ++value)
    {
        // The length of one matters for value 0, which gives a string holding one zero byte, not
        // an empty one.
        const std::string received(1, static_cast<char>(value));
        std::string expected;
        if (value == '\\')
        {
            // Two characters. Doubling keeps a received backslash distinct from one that starts an
            // escape.
            expected = "\\\\";
        }
        else if (value >= 0x20 && value < 0x7f)
        {
            expected = received;
        }
        else
        {
            // High digit first: 155 gives 155 >> 4 = 9 and 155 & 0x0f = 11, so \x9b.
            expected = std::string("\\x") + kDigits[value >> 4] + kDigits[value & 0x0f];
        }
        EXPECT_EQ(EscapedText(received), expected) << "byte " << value;
    }
}
