/*
 * Pins down the number conversions case by case, mostly at the exact edges of each type. Four
 * families differ in what they do with a value that does not fit: the ConvertTo and Checked
 * functions throw, the CastTo functions saturate, the Unchecked functions wrap, and parsing
 * separates malformed text from text that is well formed but too large. The functions share no
 * state here, so the tests can run in any order.
 */
#include "engine/runtime/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// NaN compares unequal to everything, itself included, so results that should be NaN are checked
// with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ConvertTest, ConvertToInt32RoundsHalvesToEvenAndChecksTheRange) {
    struct Case {
        double value;
        int32_t expected;
    };
    // Rounding comes before the range check. 2147483647.4 rounds down to INT32_MAX and fits, and
    // -2147483648.5 is a tie that goes to the even -2147483648, which fits too.
    for (Case c :
         {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2}, Case{0.5, 0},
          Case{-0.5, 0}, Case{1.5000001, 2}, Case{2147483647.4, INT32_MAX}, Case{-2147483648.5, INT32_MIN}}) {
        EXPECT_EQ(c.expected, ConvertToInt32(c.value)) << c.value;
    }
    // 2147483647.5 is a tie whose even neighbour is 2147483648, one too many. -2147483648.6 rounds
    // to -2147483649, one too few.
    for (double bad : {2147483647.5, -2147483648.6, kNaN, kInf, -kInf, 1e20}) {
        try {
            ConvertToInt32(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::overflow_error& e) {
            EXPECT_STREQ("Value was either too large or too small for an Int32.", e.what());
        }
    }
    EXPECT_EQ(2, ConvertToInt64(2.5));
    // -2^63 is exactly INT64_MIN, while +2^63 is one above INT64_MAX. No double lies between
    // INT64_MAX and 2^63, so the upper check must exclude 2^63 itself.
    EXPECT_EQ(INT64_MIN, ConvertToInt64(-9223372036854775808.0));
    EXPECT_THROW(ConvertToInt64(9223372036854775808.0), std::overflow_error);
    EXPECT_THROW(ConvertToInt64(kNaN), std::overflow_error);
}

TEST(ConvertTest, CastsTruncateAndSaturate) {
    // Unlike the conversions above, casts do not throw: NaN becomes 0, values beyond the range
    // stop at the nearest limit, and fractions are cut off toward zero, so -1.9 gives -1.
    EXPECT_EQ(0, CastToInt32(kNaN));
    EXPECT_EQ(INT32_MAX, CastToInt32(kInf));
    EXPECT_EQ(INT32_MIN, CastToInt32(-kInf));
    EXPECT_EQ(INT32_MAX, CastToInt32(2147483648.0));
    EXPECT_EQ(INT32_MIN, CastToInt32(-2147483648.0));
    EXPECT_EQ(INT32_MIN, CastToInt32(-2147483649.0));
    EXPECT_EQ(INT32_MAX, CastToInt32(2147483647.9));
    EXPECT_EQ(INT32_MIN, CastToInt32(-2147483648.9));
    EXPECT_EQ(-1, CastToInt32(-1.9));
    EXPECT_EQ(INT32_MAX, CastToInt32(1e300));

    EXPECT_EQ(0, CastToInt64(kNaN));
    EXPECT_EQ(INT64_MAX, CastToInt64(9223372036854775808.0));
    EXPECT_EQ(INT64_MIN, CastToInt64(-9223372036854775808.0));
    EXPECT_EQ(INT64_MIN, CastToInt64(-kInf));
    EXPECT_EQ(9200000000000000000, CastToInt64(9.2e18));

    EXPECT_EQ(0u, CastToUInt32(-1.0));
    // -0.5 is cut to 0, whereas -1.0 is below the range and stops at 0. The two reach the same
    // result by different routes.
    EXPECT_EQ(0u, CastToUInt32(-0.5));
    EXPECT_EQ(0u, CastToUInt32(kNaN));
    // 4294967295.5 is cut to UINT32_MAX and so is still in range. 4294967296.0 is past it and
    // saturates to the same value.
    EXPECT_EQ(UINT32_MAX, CastToUInt32(4294967295.5));
    EXPECT_EQ(UINT32_MAX, CastToUInt32(4294967296.0));
    EXPECT_EQ(UINT64_MAX, CastToUInt64(kInf));
    EXPECT_EQ(0u, CastToUInt64(-kInf));
}

TEST(ConvertTest, UncheckedArithmeticWraps) {
    EXPECT_EQ(INT32_MIN, UncheckedAdd(INT32_MAX, 1));
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(0, UncheckedMultiply(65536, 65536));
    EXPECT_EQ(INT64_MAX, UncheckedSubtract(INT64_MIN, int64_t{1}));
    // INT32_MIN has no positive counterpart in 32 bits, so negating it wraps back to itself.
    // CheckedAbs throws for the same value.
    EXPECT_EQ(INT32_MIN, UncheckedNegate(INT32_MIN));
    EXPECT_EQ(0u, UncheckedAdd(UINT32_MAX, 1u));
}

TEST(ConvertTest, CheckedArithmeticThrows) {
    try {
        CheckedAdd(INT32_MAX, 1);
        FAIL() << "no exception";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ("Arithmetic operation resulted in an overflow.", e.what());
    }
    EXPECT_EQ(5, CheckedAdd(2, 3));
    EXPECT_THROW(CheckedSubtract(INT64_MIN, int64_t{1}), std::overflow_error);
    // 2^32 * 2^31 = 2^63 is one more than INT64_MAX. The product 2^31 * 2^31 = 2^62 below still
    // fits.
    EXPECT_THROW(CheckedMultiply(int64_t{1} << 32, int64_t{1} << 31), std::overflow_error);
    EXPECT_THROW(CheckedSubtract(0u, 1u), std::overflow_error);
    EXPECT_EQ(int64_t{1} << 62, CheckedMultiply(int64_t{1} << 31, int64_t{1} << 31));
    EXPECT_THROW(CheckedCast<int32_t>(int64_t{1} << 40), std::overflow_error);
    EXPECT_THROW(CheckedCast<uint32_t>(-1), std::overflow_error);
    EXPECT_EQ(-5, CheckedCast<int32_t>(int64_t{-5}));
    EXPECT_THROW(CheckedAbs(INT32_MIN), std::overflow_error);
    EXPECT_EQ(7, CheckedAbs(-7));
}

TEST(ConvertTest, RoundingModes) {
    struct Case {
        double value;
        double toEven;
        double awayFromZero;
    };
    // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 to it would round up to
    // 1. 4503599627370497 is 2^52 + 1, where adding 0.5 would move to the next even number.
    // Rounding by adding a half and taking the floor fails on both. -0.0 compares equal to 0, so
    // the sign of zero is not checked.
    for (Case c : {Case{0.5, 0, 1}, Case{1.5, 2, 2}, Case{2.5, 2, 3}, Case{-2.5, -2, -3}, Case{2.4, 2, 2},
                   Case{-0.5, -0.0, -1}, Case{0.49999999999999994, 0, 0},
                   Case{4503599627370497.0, 4503599627370497.0, 4503599627370497.0}}) {
        EXPECT_EQ(c.toEven, Round(c.value)) << c.value;
        EXPECT_EQ(c.awayFromZero, Round(c.value, MidpointRounding::AwayFromZero)) << c.value;
    }
    EXPECT_EQ(-2, Round(-2.5, MidpointRounding::ToZero));
    EXPECT_EQ(-3, Round(-2.5, MidpointRounding::ToNegativeInfinity));
    EXPECT_EQ(3, Round(2.1, MidpointRounding::ToPositiveInfinity));
    // 1.125 is exact in binary, so it is a true tie at two digits: 112.5 goes to the even 112 or,
    // away from zero, to 113.
    EXPECT_DOUBLE_EQ(1.12, Round(1.125, 2));
    EXPECT_DOUBLE_EQ(1.13, Round(1.125, 2, MidpointRounding::AwayFromZero));
    EXPECT_DOUBLE_EQ(1.0, Round(1.005, 2, MidpointRounding::AwayFromZero));  // stored a little below the half
    // Doubles of this size are 2 apart and have no fraction, so rounding to three digits must
    // return the value unchanged.
    EXPECT_EQ(1e16 + 2, Round(1e16 + 2, 3));
    EXPECT_TRUE(std::isnan(Round(kNaN, 2)));
    EXPECT_THROW(Round(1.0, 16), std::out_of_range);
    EXPECT_THROW(Round(1.0, -1), std::out_of_range);
}

TEST(ConvertTest, IntegerParsing) {
    EXPECT_EQ(42, ParseInt32(" 42 "));
    EXPECT_EQ(7, ParseInt32("+7"));
    EXPECT_EQ(-12, ParseInt32("\t-12\n"));
    EXPECT_EQ(INT32_MIN, ParseInt32("-2147483648"));
    // Leading zeros do not count toward the range: the value matters, not the number of digits.
    EXPECT_EQ(INT32_MAX, ParseInt32("0002147483647"));
    EXPECT_EQ(INT64_MAX, ParseInt64("9223372036854775807"));
    EXPECT_EQ(INT64_MIN, ParseInt64("-9223372036854775808"));
    // A minus sign is acceptable for an unsigned type as long as the value is zero. "-1" below is
    // therefore an overflow and not a format error.
    EXPECT_EQ(0u, ParseUInt64("-0"));
    EXPECT_EQ(UINT64_MAX, ParseUInt64("18446744073709551615"));
    EXPECT_EQ(UINT32_MAX, ParseUInt32("4294967295"));

    // Spaces are allowed around the number but not inside it. The last entry is a digit from
    // another script: only ASCII digits count.
    for (const char* bad : {"", " ", "-", "+", "4 2", "1.0", "0x10", "1e3", "--1", "12a", "١"}) {
        try {
            ParseInt32(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const FormatException& e) {
            EXPECT_STREQ("Input string was not in a correct format.", e.what());
        }
        EXPECT_FALSE(TryParseInt64(bad).has_value()) << bad;
    }
    try {
        ParseInt32("2147483648");
        FAIL() << "no exception";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ("Value was either too large or too small for an Int32.", e.what());
    }
    EXPECT_THROW(ParseInt32("-2147483649"), std::overflow_error);
    EXPECT_THROW(ParseInt64("9223372036854775808"), std::overflow_error);
    EXPECT_THROW(ParseInt64("99999999999999999999999"), std::overflow_error);
    EXPECT_THROW(ParseUInt64("-1"), std::overflow_error);
    EXPECT_THROW(ParseUInt64("18446744073709551616"), std::overflow_error);
    // The Try form returns an empty optional for overflow as well as for malformed text, so its
    // caller cannot tell the two apart.
    EXPECT_FALSE(TryParseInt32("2147483648").has_value());
    EXPECT_EQ(5, TryParseInt32("5"));
}

TEST(ConvertTest, FloatingParsing) {
    EXPECT_EQ(1.5, ParseDouble("1.5"));
    EXPECT_EQ(-2500, ParseDouble(" -2.5e3 "));
    EXPECT_EQ(1234.5, ParseDouble("1,234.5"));
    EXPECT_EQ(0.5, ParseDouble(".5"));
    EXPECT_EQ(5, ParseDouble("5."));
    EXPECT_EQ(0.1, ParseDouble("0.1"));
    EXPECT_TRUE(std::isnan(ParseDouble("NaN")));
    EXPECT_EQ(-kInf, ParseDouble("-Infinity"));
    EXPECT_EQ(kInf, ParseDouble("infinity"));
    // Floating parsing does not throw when the value is out of range: too large becomes an
    // infinity with the sign of the text, too small becomes 0.
    EXPECT_EQ(kInf, ParseDouble("1e400"));
    EXPECT_EQ(-kInf, ParseDouble("-1e400"));
    EXPECT_EQ(0.0, ParseDouble("1e-400"));
    // The largest float is about 3.4e38, so this text is an ordinary double but an infinite float.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), ParseSingle("3.5e38"));
    EXPECT_EQ(0.1f, ParseSingle("0.1"));
    // "inf" is refused although "infinity" is accepted, and a comma needs a digit before it, so
    // ",5" fails while "1,234.5" parses.
    for (const char* bad : {"", "abc", "1.2.3", "inf", "1e", "e5", ",5", "1 2", "0x1p3", "."}) {
        EXPECT_THROW(ParseDouble(bad), FormatException) << bad;
        EXPECT_FALSE(TryParseSingle(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace engine
