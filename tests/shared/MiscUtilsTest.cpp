/*
 * Tests the MiscUtils helpers: the folder lookup, the plain and eased interpolations, the degree
 * conversion and the random number source. The folder tests change real environment variables
 * through a scoped guard that puts the old values back, so a case leaves nothing behind for the
 * next one. The table-driven suites feed one struct per case into a single test body, and the two
 * interpolation suites share the same struct. Error text is captured around the call under test,
 * so a lookup is judged by both its result and what it prints.
 */
#include "Util/MiscUtils.h"

#include "CapturedOutput.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace
{
// Sets or removes a variable for the life of the object, then restores it.
class ScopedVariable
{
public:
    // The parameter has the same name as the member and is empty or unspecified once moved from,
    // so the body must say this->name to reach the stored text.
    ScopedVariable(std::string name, const char* value) : name(std::move(name))
    {
        if (const char* current = std::getenv(this->name.c_str()))
        {
            // Copies the text now, because the pointer from getenv may stop being valid once
            // setenv or unsetenv runs.
            previous = current;
        }
        Apply(value);
    }
    // A variable that did not exist before is removed again rather than left behind as an empty
    // string.
    ~ScopedVariable() { Apply(previous ? previous->c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly in the middle of another scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Apply(const char* value)
    {
        if (value != nullptr)
        {
            // The last argument 1 lets setenv replace a value that is already there.
            setenv(name.c_str(), value, 1);
        }
        else
        {
            unsetenv(name.c_str());
        }
    }

    std::string name;
    // Empty optional means the variable was unset, which is a different state from being set to
    // "".
    std::optional<std::string> previous;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

// Until a program sets its own, the library runs with the server's folder.
TEST(MiscUtilsTest, ProgramFolderIsTheServersUntilAProgramSetsItsOwn)
{
    EXPECT_EQ(MiscUtils::programFolder, "/VornWorks/Zentrofa/Server/");
}

struct FolderCase
{
    const char* name;
    const char* dataHome; // null: unset
    const char* home;     // null: unset
    // The failure result is the four-letter text "null", not a null pointer.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class MiscUtilsFolderTest : public testing::TestWithParam<FolderCase>
{
};

TEST_P(MiscUtilsFolderTest, FindsTheLocalApplicationDataFolder)
{
    const FolderCase& c = GetParam();
    ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedVariable home("HOME", c.home);

    // Opened after the variables are in place and ended before the checks, so it holds just what
    // the lookup wrote.
    CapturedOutput err(CapturedOutput::Stream::Error);
    const std::string path = MiscUtils::GetLocalAppDataPath();
    const std::string errors = err.End();

    EXPECT_EQ(path, c.expected);
    if (path == "null")
    {
        EXPECT_EQ(errors, "MiscUtils(): Cannot find local AppData folder.\n");
    }
    else
    {
        EXPECT_EQ(errors, "");
    }
}

// A relative or empty XDG_DATA_HOME is passed over for HOME plus "/.local/share", and trailing
// separators are cut first: "/home/player/" gives "/home/player/.local/share", while "/" gives
// "/.local/share" with one slash.
INSTANTIATE_TEST_SUITE_P(
    Environments, MiscUtilsFolderTest,
    testing::Values(
        FolderCase{"DataHome", "/data/home", "/home/player", "/data/home"},
        FolderCase{"DataHomeTrailingSeparators", "/data/home//", "/home/player", "/data/home"},
        FolderCase{"HomeWhenDataHomeUnset", nullptr, "/home/player", "/home/player/.local/share"},
        FolderCase{"HomeWhenDataHomeRelative", "relative/data", "/home/player/",
                   "/home/player/.local/share"},
        FolderCase{"HomeWhenDataHomeEmpty", "", "/home/player", "/home/player/.local/share"},
        FolderCase{"RootHome", nullptr, "/", "/.local/share"},
        FolderCase{"NeitherSet", nullptr, nullptr, "null"},
        FolderCase{"NeitherUsable", "relative/data", "", "null"}),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(MiscUtilsTest, NonAsciiFolderComesBackAsUtf8)
{
    // e-acute takes two bytes, the two ideographs three each, the emoji four.
    const std::string name = "Donn\xC3\xA9"
                             "es-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x8E\xAE";
    // Guards the literal itself: 20 bytes in all. It is split after \xA9 because the following "e"
    // is a hex digit and would otherwise be read as part of that escape.
    ASSERT_EQ(name.size(), 6u + 2u + 1u + 6u + 1u + 4u);
    const std::string folder = "/srv/" + name;
    ScopedVariable dataHome("XDG_DATA_HOME", folder.c_str());

    EXPECT_EQ(MiscUtils::GetLocalAppDataPath(), folder);
}

struct LerpCase
{
    float a;
    float b;
    float t;
    float expected;
};

void PrintTo(const LerpCase& c, std::ostream* os)
{
    *os << "(" << c.a << ", " << c.b << ", t " << c.t << ") -> " << c.expected;
}

class MiscUtilsLerpTest : public testing::TestWithParam<LerpCase>
{
};

TEST_P(MiscUtilsLerpTest, ClampsTheFactor)
{
    const LerpCase& c = GetParam();
    // With 2 and 4, a factor of -0.5 counts as 0 and gives 2, 1.5 counts as 1 and gives 4, and
    // 0.25 gives 2 + 0.25 * 2 = 2.5.
    EXPECT_FLOAT_EQ(MiscUtils::Lerp(c.a, c.b, c.t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Factors, MiscUtilsLerpTest,
    testing::Values(LerpCase{2.0f, 4.0f, -0.5f, 2.0f}, LerpCase{2.0f, 4.0f, 1.5f, 4.0f},
                    LerpCase{2.0f, 4.0f, 0.25f, 2.5f}, LerpCase{2.0f, 4.0f, 0.0f, 2.0f},
                    LerpCase{2.0f, 4.0f, 1.0f, 4.0f}, LerpCase{10.0f, -10.0f, 0.75f, -5.0f}));

TEST(MiscUtilsTest, NanFactorPassesThroughEveryInterpolation)
{
    // NaN compares unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(MiscUtils::Lerp(2.0f, 4.0f, kNaN)));
    EXPECT_TRUE(std::isnan(MiscUtils::EaseInOutLerp(2.0f, 4.0f, kNaN)));
    // The NaN sits in x alone: y must still come out as 5, so one axis cannot spoil the other.
    const Vector2<float> result = MiscUtils::Lerp(
        Vector2<float>(0.0f, 0.0f), Vector2<float>(10.0f, 10.0f), Vector2<float>(kNaN, 0.5f));
    EXPECT_TRUE(std::isnan(result.x));
    EXPECT_FLOAT_EQ(result.y, 5.0f);
}

TEST(MiscUtilsTest, VectorLerpClampsEachAxisOnItsOwn)
{
    const Vector2<float> from(0.0f, 0.0f);
    const Vector2<float> to(10.0f, 10.0f);

    Vector2<float> result = MiscUtils::Lerp(from, to, Vector2<float>(2.0f, 0.5f));
    EXPECT_FLOAT_EQ(result.x, 10.0f);
    EXPECT_FLOAT_EQ(result.y, 5.0f);

    result = MiscUtils::Lerp(from, to, Vector2<float>(-1.0f, 1.5f));
    EXPECT_FLOAT_EQ(result.x, 0.0f);
    EXPECT_FLOAT_EQ(result.y, 10.0f);

    // Different ends on each axis catch a mix-up of x and y: 2 + 0.25 * 2 = 2.5 and -4 + 0.75 * 8
    // = 2.
    result = MiscUtils::Lerp(Vector2<float>(2.0f, -4.0f), Vector2<float>(4.0f, 4.0f),
                             Vector2<float>(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(result.x, 2.5f);
    EXPECT_FLOAT_EQ(result.y, 2.0f);
}

class MiscUtilsEaseTest : public testing::TestWithParam<LerpCase>
{
};

TEST_P(MiscUtilsEaseTest, FollowsTheSineCurveWithClampedFactor)
{
    const LerpCase& c = GetParam();
    // The tolerance absorbs float rounding in the cosine. For t 0.25 the share is (1 - cos(pi /
    // 4)) / 2 = 0.14644661, so 0 to 10 gives 1.4644661.
    EXPECT_NEAR(MiscUtils::EaseInOutLerp(c.a, c.b, c.t), c.expected, 1e-5);
}

// (1 - cos(pi t)) / 2 of the way: slow at both ends, linear nowhere.
INSTANTIATE_TEST_SUITE_P(
    Factors, MiscUtilsEaseTest,
    testing::Values(LerpCase{0.0f, 10.0f, 0.0f, 0.0f}, LerpCase{0.0f, 10.0f, 0.5f, 5.0f},
                    LerpCase{0.0f, 10.0f, 1.0f, 10.0f}, LerpCase{0.0f, 10.0f, -3.0f, 0.0f},
                    LerpCase{0.0f, 10.0f, 7.0f, 10.0f}, LerpCase{0.0f, 10.0f, 0.25f, 1.4644661f},
                    LerpCase{0.0f, 10.0f, 0.9f, 9.7552824f}, LerpCase{4.0f, 2.0f, 0.5f, 3.0f}));

TEST(MiscUtilsTest, DegreesToRadiansInDoublePrecision)
{
    // EXPECT_DOUBLE_EQ allows four units in the last place, so a pi rounded to float, about
    // 3.1415927410, would fail.
    EXPECT_DOUBLE_EQ(MiscUtils::DegreesToRadians(180.0f), 3.141592653589793);
    EXPECT_DOUBLE_EQ(MiscUtils::DegreesToRadians(270.0f), 4.71238898038469);
    EXPECT_DOUBLE_EQ(MiscUtils::DegreesToRadians(-90.0f), -1.5707963267948966);
}

TEST(MiscUtilsTest, RandomNumbersCoverTheWholeSixtyFourBitRange)
{
    // Draws confined to 32 bits never reach the upper half; a generator over
    // the whole range misses the top bit in all these draws with odds of 2^-65.
    bool upperBitsSeen = false;
    bool topBitSeen = false;
    std::uint64_t previous = MiscUtils::GenerateRandomNumber();
    bool allEqual = true;
    for (int i = 0; i < 64; ++i)
    {
        const std::uint64_t draw = MiscUtils::GenerateRandomNumber();
        upperBitsSeen = upperBitsSeen || draw > std::numeric_limits<std::uint32_t>::max();
        topBitSeen = topBitSeen || (draw >> 63) != 0;
        // One draw that differs from its predecessor turns this false for good, so it stays true
        // just for a generator that repeats a single value.
        allEqual = allEqual && draw == previous;
        previous = draw;
    }
    EXPECT_TRUE(upperBitsSeen);
    EXPECT_TRUE(topBitSeen);
    EXPECT_FALSE(allEqual);
}
