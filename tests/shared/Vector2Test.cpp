/*
 * Pins down the arithmetic, comparison, length and text behaviour of Vector2<float>, along with
 * its memory layout and its conversion to and from SFML's vector. Exact comparisons are used where
 * the very float matters, ExpectVector() where rounding is acceptable. Tests that care about
 * console output capture it and compare the whole text, which also proves silence.
 */
#include "Util/Vector2.h"

#include "CapturedOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

namespace
{
using Vec = Vector2<float>;

const std::string kDivisionWarning = "Vector2<T>(/) WARNING: Division by zero! Result: ";

void ExpectVector(const Vec& actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}
} // namespace

TEST(Vector2Test, DefaultIsZeroAndLayoutIsTwoFloats)
{
    const Vec zero;
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);

    // The packet record copies the vector as raw bytes: x, then y, no padding.
    const float raw[2] = {1.25f, -7.5f};
    // Filled through raw bytes, so reading 1.25 and -7.5 back proves the order of the components
    // as well as the size.
    Vec copied;
    static_assert(sizeof(Vec) == sizeof(raw), "no padding around the components");
    std::memcpy(&copied, raw, sizeof(raw));
    EXPECT_EQ(copied.x, 1.25f);
    EXPECT_EQ(copied.y, -7.5f);
    EXPECT_EQ(offsetof(Vec, y), sizeof(float));
}

TEST(Vector2Test, ArithmeticIsComponentwiseAndLeavesOperandsAlone)
{
    const Vec a(1.0f, 2.0f);
    const Vec b(4.0f, 6.0f);

    ExpectVector(a + b, 5.0f, 8.0f);
    ExpectVector(a + 3.0f, 4.0f, 5.0f);
    ExpectVector(a - b, -3.0f, -4.0f);
    ExpectVector(-a, -1.0f, -2.0f);
    ExpectVector(a * 2.5f, 2.5f, 5.0f);
    ExpectVector(Vec(2.0f, 3.0f) * Vec(4.0f, 5.0f), 8.0f, 15.0f);
    ExpectVector(Vec(6.0f, -8.0f) / 2.0f, 3.0f, -4.0f);
    // The operands are checked again after all the operators, to catch one that changes its left
    // or right side.
    ExpectVector(a, 1.0f, 2.0f);
    ExpectVector(b, 4.0f, 6.0f);

    Vec sum(1.0f, 1.0f);
    Vec& returned = (sum += b);
    // Comparing addresses shows that += returns the vector itself, not a copy.
    EXPECT_EQ(&returned, &sum);
    ExpectVector(sum, 5.0f, 7.0f);
}

class Vector2DivisionByZeroTest : public testing::TestWithParam<float>
{
};

// Both components become the largest finite float, whatever their sign: -8 / 0 gives the positive
// maximum too. Printing "next" straight after shows that the warning ends without a line break.
TEST_P(Vector2DivisionByZeroTest, SaturatesAndWarnsWithoutLineEnd)
{
    CapturedOutput out;
    const Vec result = Vec(6.0f, -8.0f) / GetParam();
    std::cout << "next";
    std::cout.flush();
    const std::string output = out.End();

    EXPECT_EQ(output, kDivisionWarning + "next");
    EXPECT_EQ(result.x, std::numeric_limits<float>::max());
    // The same float as numeric_limits<float>::max(), written out as a literal.
    EXPECT_EQ(result.y, 3.4028235e38f);
}

INSTANTIATE_TEST_SUITE_P(PositiveAndNegativeZero, Vector2DivisionByZeroTest,
                         testing::Values(0.0f, -0.0f));

// NaN compares unequal to zero, so the division runs normally, prints nothing and yields NaN in
// both components.
TEST(Vector2Test, NanDivisorIsNotZero)
{
    CapturedOutput out;
    const Vec result = Vec(6.0f, -8.0f) / std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(out.End(), "");
    EXPECT_TRUE(std::isnan(result.x));
    EXPECT_TRUE(std::isnan(result.y));
}

TEST(Vector2Test, ComparesOnlyWithAScalarExactly)
{
    // Negative zero equals zero under IEEE comparison.
    EXPECT_TRUE(Vec(0.0f, -0.0f) == 0.0f);
    EXPECT_FALSE(Vec(0.0f, 1.0f) == 0.0f);
    EXPECT_TRUE(Vec(0.0f, 1.0f) != 0.0f);
    EXPECT_FALSE(Vec(std::numeric_limits<float>::quiet_NaN(), 0.0f) == 0.0f);
    EXPECT_TRUE(Vec(2.0f, 2.0f) == 2.0f);
    // The literal is the next float above 2, so even the smallest possible difference counts.
    EXPECT_FALSE(Vec(2.0f, 2.0000002f) == 2.0f);
}

TEST(Vector2Test, LengthsAreComputedInSinglePrecision)
{
    EXPECT_EQ(Vec(3.0f, 4.0f).Length(), 5.0);
    EXPECT_EQ(Vec(3.0f, 4.0f).SquaredLength(), 25.0);
    // The differences are 3 and 4, so 9 + 16 = 25.
    EXPECT_EQ(Vec(1.0f, 1.0f).SquaredDistance(Vec(4.0f, 5.0f)), 25.0);
    // Widened only at the end: the square root of 2 keeps float precision.
    EXPECT_EQ(Vec(1.0f, 1.0f).Length(), static_cast<double>(std::sqrt(2.0f)));
    // 1e20 squared does not fit in a float; in double it would.
    EXPECT_TRUE(std::isinf(Vec(1e20f, 0.0f).SquaredLength()));
    EXPECT_TRUE(std::isinf(Vec(1e20f, 1e20f).Length()));
}

TEST(Vector2Test, NormalizedHasUnitLengthOrIsZeroSilently)
{
    CapturedOutput out;
    const Vec unit = Vec(3.0f, 4.0f).Normalized();
    // A zero vector has no direction; the result is zero instead of the NaN that 0 / 0 would give.
    const Vec fromZero = Vec().Normalized();
    // Its squared length underflows to zero in single precision.
    const Vec fromTiny = Vec(1e-30f, -1e-30f).Normalized();
    EXPECT_EQ(out.End(), "");

    ExpectVector(unit, 0.6f, 0.8f);
    EXPECT_TRUE(fromZero == 0.0f);
    EXPECT_TRUE(fromTiny == 0.0f);
    ExpectVector(Vec(0.0f, -2.0f).Normalized(), 0.0f, -1.0f);
}

struct ToStringCase
{
    float x;
    float y;
    const char* text;
};

void PrintTo(const ToStringCase& c, std::ostream* os)
{
    *os << c.text;
}

class Vector2ToStringTest : public testing::TestWithParam<ToStringCase>
{
};

TEST_P(Vector2ToStringTest, FormatsLikePercentF)
{
    const ToStringCase& c = GetParam();
    const Vec v(c.x, c.y);
    EXPECT_EQ(v.ToString(), c.text);

    std::ostringstream stream;
    stream << v;
    EXPECT_EQ(stream.str(), c.text);
}

// The expected texts show float rounding: 123456.789f is stored as 123456.7890625, and 1e20f as
// 100000002004087734272. A tiny negative number rounds to zero but keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, Vector2ToStringTest,
    testing::Values(ToStringCase{1.5f, -2.0f, "[1.500000, -2.000000]"},
                    ToStringCase{0.1f, 0.0f, "[0.100000, 0.000000]"},
                    ToStringCase{-0.0000004f, 123456.789f, "[-0.000000, 123456.789062]"},
                    ToStringCase{1e20f, 0.0f, "[100000002004087734272.000000, 0.000000]"}));

TEST(Vector2Test, ConvertsToAndFromTheGraphicsVector)
{
    Vec v(9.0f, 9.0f);
    const Vec returned = (v = sf::Vector2f(1.5f, -3.0f));
    ExpectVector(v, 1.5f, -3.0f);
    ExpectVector(returned, 1.5f, -3.0f);

    const sf::Vector2f sfml = Vec(7.0f, -0.5f).ToSfVector();
    EXPECT_EQ(sfml.x, 7.0f);
    EXPECT_EQ(sfml.y, -0.5f);
}
