// Names as greetings carry them: what a player may give, and what a client
// makes of whatever text a greeting brings before it goes on screen.
#include "Net/PlayerName.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ReceivedCase
{
    const char* what;
    std::string text;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReceivedCase; without it a failed case would be shown as the raw bytes of the object.
void PrintTo(const ReceivedCase& receivedCase, std::ostream* stream)
{
    *stream << receivedCase.what;
}

class PlayerNameFromGreetingTest : public ::testing::TestWithParam<ReceivedCase>
{
};

const std::string kReplacement = "\xef\xbf\xbd";

// Builds text from a piece of several bytes, which the fill constructor of std::string cannot do,
// as it repeats a single char. Zero or fewer times gives an empty string.
std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int index = 0; index < times; ++index)
    {
        text += piece;
    }
    return text;
}
} // namespace

TEST_P(PlayerNameFromGreetingTest, ShowsOnlyWhatIsSafe)
{
    const ReceivedCase& receivedCase = GetParam();
    const std::string shown = PlayerName::FromGreeting(receivedCase.text);
    EXPECT_EQ(shown, receivedCase.shown);
    // Whatever came in, what goes out is a name a player could have given.
    std::string problem;
    EXPECT_TRUE(shown.empty() || PlayerName::IsAcceptable(shown, problem)) << problem;
}

// Some literals are split after a hex escape because the escape takes in the hex digits that
// follow: "\x7fa" would be one escape, not DEL and an a. Dropping ESC leaves the printable rest of
// its sequence, so "[2J" stays in the shown name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerNameFromGreetingTest,
    ::testing::Values(
        ReceivedCase{"no name", "hello", ""}, ReceivedCase{"plain", "Ana", "Ana"},
        ReceivedCase{"accents", "Zoé Ørsted", "Zoé Ørsted"},
        ReceivedCase{"C0 and DEL dropped",
                     "A\tn\x1b[2J\x7f"
                     "a\r\n",
                     "An[2Ja"},
        ReceivedCase{"C1 dropped",
                     "A\xc2\x9b"
                     "31mB",
                     "A31mB"},
        ReceivedCase{"1000 characters cut to 32", std::string(1000, 'x'), std::string(32, 'x')},
        ReceivedCase{"cut by code points, not bytes", Repeated("\xc3\xa9", 40),
                     Repeated("\xc3\xa9", 32)},
        ReceivedCase{"a stray byte replaced, the rest kept",
                     "a\xff"
                     "b",
                     "a" + kReplacement + "b"},
        ReceivedCase{"a cut sequence replaced byte by byte", "a\xe2\x82",
                     "a" + kReplacement + kReplacement},
        ReceivedCase{"overlong form replaced", "\xc0\xaf", kReplacement + kReplacement},
        ReceivedCase{"surrogate replaced", "\xed\xa0\x80",
                     kReplacement + kReplacement + kReplacement},
        ReceivedCase{"replacements count towards 32", std::string(40, '\xff'),
                     Repeated(kReplacement, 32)},
        ReceivedCase{"only controls: nothing to show", "\x01\x02\x1b", ""}));

TEST(PlayerNameTest, GivenNamesAreCheckedAsTheyAreCounted)
{
    // Refused calls leave their reason here, and each comparison below reads the one from the call
    // just above it.
    std::string problem;
    EXPECT_TRUE(PlayerName::IsAcceptable(std::string(32, 'a'), problem));
    EXPECT_FALSE(PlayerName::IsAcceptable(std::string(33, 'a'), problem));
    EXPECT_EQ(problem, "is longer than 32 characters");
    // The limit counts code points: 32 signs of three bytes are 96 bytes and still pass.
    EXPECT_TRUE(PlayerName::IsAcceptable(Repeated("\xe2\x82\xac", 32), problem)) << problem;
    EXPECT_FALSE(PlayerName::IsAcceptable("a\xc2\x85", problem)); // NEL, a C1 control
    EXPECT_EQ(problem, "holds a control character");
    // A surrogate written as three bytes follows UTF-8's bit pattern, yet the encoding forbids it,
    // so the reason is the encoding and not a control character.
    EXPECT_FALSE(PlayerName::IsAcceptable("\xed\xa0\x80", problem));
    EXPECT_EQ(problem, "is not UTF-8");
}

TEST(PlayerNameTest, NoNameGreetsAsEveryClientDid)
{
    EXPECT_EQ(PlayerName::ToGreeting(""), "hello");
    EXPECT_EQ(PlayerName::ToGreeting("Ana"), "Ana");
    // An empty name goes out as "hello" and has to come back empty, or the filler would be shown
    // as a player's name.
    EXPECT_EQ(PlayerName::FromGreeting(PlayerName::ToGreeting("")), "");
}
