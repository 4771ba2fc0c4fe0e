/*
 * Checks how numbers and other values become text, both through ToString with a format and through
 * placeholders in Format. Most tests build a table of expected and actual strings and hand it to
 * ExpectAll. The calls under test run while that table is being built, so an unexpected exception
 * ends the test before its first comparison.
 */
#include "engine/runtime/Format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Holds finished text on both sides; the value and format behind it are visible only in the table.
struct Case {
    std::string expected;
    std::string actual;
};

// Comparisons share one source line, so the message adds the index of the failing row, counted
// from 0.
void ExpectAll(const std::vector<Case>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].expected, cases[i].actual) << "case " << i;
    }
}

TEST(FormatNumberTest, DoubleDefaultTextIsShortestRoundTrip) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The fewest digits that read back as the same double are printed. Size alone does not decide
    // on the exponent: 1E+15 gets one, yet 12345678901234568 is written out. On the small side
    // 0.0001 is the last power of ten without one. Negative zero keeps its sign.
    ExpectAll({
        {"0.1", ToString(0.1)},
        {"0.3333333333333333", ToString(1.0 / 3)},
        {"123.456", ToString(123.456)},
        {"1E+20", ToString(1e20)},
        {"1E+15", ToString(1e15)},
        {"100000000000000", ToString(1e14)},
        {"12345678901234568", ToString(12345678901234567.0)},
        {"0.0001", ToString(0.0001)},
        {"1E-05", ToString(0.00001)},
        {"-60", ToString(-60.0)},
        {"0", ToString(0.0)},
        {"-0", ToString(-0.0)},
        {"1.7976931348623157E+308", ToString(std::numeric_limits<double>::max())},
        {"5E-324", ToString(std::numeric_limits<double>::denorm_min())},
        {"NaN", ToString(std::nan(""))},
        {"Infinity", ToString(kInf)},
        {"-Infinity", ToString(-kInf)},
        {"1.5", ToString(1.5, "R")},
        {"0.30000000000000004", ToString(0.1 + 0.2)},
    });
}

TEST(FormatNumberTest, FloatDefaultTextUsesSinglePrecision) {
    // A float must not be widened first: as a double, 0.1f would print as 0.10000000149011612.
    ExpectAll({
        {"0.1", ToString(0.1f)},
        {"1E+07", ToString(1e7f)},
        {"16777216", ToString(16777216.0f)},
        {"3.4028235E+38", ToString(std::numeric_limits<float>::max())},
        {"0.33333334", ToString(1.0f / 3)},
        {"0.10000000", ToString(0.1f, "0.00000000")},
    });
}

TEST(FormatNumberTest, StandardSpecifiersOnDoubles) {
    // Without a precision, F, N, C and P use two decimals and E uses six. G3 turns to an exponent
    // for 12345.6789 because it has more than three integer digits. The currency literals are
    // split after the hex escape, since a following digit such as 1 or 5 would otherwise be read
    // as part of it.
    ExpectAll({
        {"1.50", ToString(1.5, "F")},
        {"1234.57", ToString(1234.5678, "F2")},
        {"1235", ToString(1234.5678, "F0")},
        // The exact binary value of 1.005 lies below the half.
        {"1.00", ToString(1.005, "F2")},
        // An exact half goes to the even digit.
        {"0.12", ToString(0.125, "F2")},
        {"-0.00", ToString(-0.001, "F2")},
        {"1,234.57", ToString(1234.5678, "N")},
        {"-1,235", ToString(-1234.5678, "N0")},
        {"0.00", ToString(0.0, "N")},
        {"50 %", ToString(0.5, "P0")},
        {"12.3 %", ToString(0.1234, "P1")},
        {"-12.35 %", ToString(-0.12345, "P")},
        {"1.234568E+003", ToString(1234.5678, "E")},
        {"1.23e+003", ToString(1234.5678, "e2")},
        {"1.23E+04", ToString(12345.6789, "G3")},
        {"0.000123", ToString(0.000123, "G")},
        {"1.2E-05", ToString(0.000012, "G")},
        {"\xC2\xA4"
         "1,234.57",
         ToString(1234.567, "C")},
        {"(\xC2\xA4"
         "5.00)",
         ToString(-5.0, "C")},
        {"NaN", ToString(std::nan(""), "F2")},
        {"3.14159265358979311600", ToString(3.141592653589793, "F20")},
    });
}

TEST(FormatNumberTest, StandardSpecifiersOnIntegers) {
    // The precision of D counts digits and not the sign, hence "-005". Negative numbers in X show
    // the two's complement at the width of their type: 4 digits for int16_t, 8 for int, 16 for
    // int64_t. The smallest int64_t has no positive counterpart, so it cannot be printed by
    // negating it. A uint8_t is a number here, not a character.
    ExpectAll({
        {"1500.00", ToString(1500, "F")},
        {"1,234", ToString(1234, "N0")},
        {"1,234,567.00", ToString(1234567L, "N")},
        {"005", ToString(5, "D3")},
        {"-005", ToString(-5, "D3")},
        {"-9223372036854775808", ToString(std::numeric_limits<int64_t>::min(), "D")},
        {"18446744073709551615", ToString(std::numeric_limits<uint64_t>::max())},
        {"FF", ToString(255, "X")},
        {"00ff", ToString(255, "x4")},
        {"FFFFFFFF", ToString(-1, "X")},
        {"FFFFFFFFFFFFFFFF", ToString(int64_t{-1}, "X")},
        {"FFFF", ToString(int16_t{-1}, "X")},
        {"1.23E+006", ToString(1234567, "E2")},
        {"1.23E+04", ToString(12345, "G3")},
        {"12345", ToString(12345, "G")},
        {"100 %", ToString(1, "P0")},
        {"100.0 %", ToString(1, "P1")},
        {"42", ToString(static_cast<uint8_t>(42))},
    });
}

TEST(FormatNumberTest, CustomPatterns) {
    // Two commas before the point divide by a million, so 1500000 gives 1.5. Sections split by
    // semicolons serve positive, negative and zero values; the negative one brings its own
    // marking, so no minus is added. The section depends on the rounded value: 0.001 under "0.0"
    // rounds to zero and takes the third. A zero under "#" gives empty text.
    ExpectAll({
        {"1,234,567", ToString(1234567L, "0,0.")},
        {"11", ToString(11L, "0,0.")},
        {"05", ToString(5L, "0,0.")},
        {"-5,000", ToString(-5000L, "0,0.")},
        {"1,234,567", ToString(1234567.4, "0,0.")},
        {"1,234,567", ToString(1234567, "#,##0")},
        {"05", ToString(5, "00")},
        {"-01", ToString(-1, "00")},
        {"123", ToString(123, "00")},
        {"1.5", ToString(1.5, "0.##")},
        {"1", ToString(1.0, "0.##")},
        {"0.33", ToString(1.0 / 3, "0.##")},
        {".5", ToString(0.5, "#.##")},
        // Custom patterns round 15 significant digits, halves away from zero.
        {"1.01", ToString(1.005, "0.00")},
        {"0.13", ToString(0.125, "0.00")},
        {"-0.00", ToString(-0.001, "0.00")},
        {"1.5", ToString(1500000, "0,,.0")},
        {"50%", ToString(0.5, "0%")},
        {"1.23E+03", ToString(1234.5, "0.00E+00")},
        {"1.2e3", ToString(1234.5, "0.0e0")},
        {"(5)", ToString(-5, "0;(0);zero")},
        {"zero", ToString(0, "0;(0);zero")},
        {"zero", ToString(0.001, "0.0;(0.0);zero")},
        {"7", ToString(7, "0;(0);zero")},
        {"x5y", ToString(5, "'x'0\\y")},
        {"#5", ToString(5, "\\#0")},
        {"", ToString(0, "#")},
    });
}

TEST(FormatNumberTest, BadSpecifiersThrow) {
    // D and X accept integers only, and R is refused for an integer although a double accepts it.
    EXPECT_THROW(ToString(1.5, "D"), FormatException);
    EXPECT_THROW(ToString(1.5, "X"), FormatException);
    EXPECT_THROW(ToString(5, "K"), FormatException);
    EXPECT_THROW(ToString(5, "R"), FormatException);
    try {
        ToString(5.0, "Q2");
        FAIL() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ(kBadFormatSpecifier, e.what());
    }
}

TEST(FormatNumberTest, BoolCharAndTextIgnoreTheFormat) {
    EXPECT_EQ("True", ToString(true));
    EXPECT_EQ("False", ToString(false, "F2"));
    EXPECT_EQ("x", ToString('x'));
    EXPECT_EQ("abc", ToString(std::string("abc"), "N2"));
}

TEST(CompositeFormatTest, PlaceholdersAlignmentAndBraces) {
    DateTime date(2021, 2, 5);
    // A positive width aligns to the right, a negative one to the left, and a width that is too
    // small cuts nothing. Width counts characters and not bytes: the two-byte \xC3\xA9 gets two
    // spaces to reach 3. "{{{0}}}" reads as an escaped brace, a placeholder and an escaped brace.
    // A null pointer and an empty optional both give empty text.
    ExpectAll({
        {"5", Format("{0}", 5)},
        {"b a", Format("{1} {0}", "a", "b")},
        {"a a", Format("{0} {0}", "a")},
        {"   42|ab   |", Format("{0,5}|{1,-5}|", 42, "ab")},
        {"42", Format("{0,1}", 42)},
        {"  \xC3\xA9|", Format("{0,3}|", "\xC3\xA9")},
        {"{7}", Format("{{{0}}}", 7)},
        {"{}", Format("{{}}")},
        {"03:07", Format("{0:00}:{1:00}", 3, 7)},
        {"1.50K", Format("{0:F}{1}", 1.5, "K")},
        {"  1.50", Format("{0, 6 :F2}", 1.5)},
        {"05.02.2021(3 days ago)", Format("{0:dd.MM.yyyy}({1} days ago)", date, 3)},
        {"01:02:03", Format("{0}", TimeSpan(1, 2, 3))},
        {"01:02", Format("{0:hh\\:mm}", TimeSpan(1, 2, 3))},
        {"Firebase remote config fetched (changed:True file:a.json)",
         Format("Firebase remote config fetched (changed:{0} file:{1})", true, "a.json")},
        {"[]", Format("[{0}]", nullptr)},
        {"[]", Format("[{0}]", std::optional<int>())},
        {"[3]", Format("[{0}]", std::optional<int>(3))},
        {"no args", Format("no args")},
    });
}

TEST(CompositeFormatTest, ArgumentListFromAVector) {
    // The vector is taken as the argument list itself, not as a single argument.
    std::vector<FormatArg> args{1, "two", 3.5, 'c', int64_t{-4}};
    EXPECT_EQ("1 two 3.5 c -4", Format("{0} {1} {2} {3} {4}", args));
}

TEST(CompositeFormatTest, CustomFormatterAndToStringMember) {
    struct Id {
        std::string ToString() const { return "id-7"; }
    };
    // The formatter receives the text after the colon unchanged. Id has no formatter and is
    // printed through its ToString member.
    FormatArg custom(
        FormatArg::Formatter([](std::string_view format) { return "<" + std::string(format) + ">"; }));
    EXPECT_EQ("<abc> id-7", Format("{0:abc} {1}", custom, Id{}));
}

TEST(CompositeFormatTest, MalformedStringsThrowFormatException) {
    // A space before the index is refused, although spaces around the width are allowed. The
    // overlong index counts as malformed and does not give the message for a missing argument.
    for (const char* bad : {"{0", "{", "}", "a}b", "{a}", "{ 0}", "{0,}", "{0,-}", "{-1}", "{0:{}", "{0:ab",
                            "{0 x}", "{10000000}"}) {
        try {
            Format(bad, 1);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const FormatException& e) {
            EXPECT_STREQ(kInputStringNotInCorrectFormat, e.what()) << bad;
        }
    }
}

// The string is well formed here, so a different message tells a missing argument from a syntax
// error.
TEST(CompositeFormatTest, IndexBeyondTheArgumentsThrows) {
    try {
        Format("{0} {1}", 1);
        FAIL() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ(kIndexOutOfArgumentList, e.what());
    }
    // Placeholders are still processed when no arguments are passed at all.
    EXPECT_THROW(Format("{0}"), FormatException);
}

}  // namespace
}  // namespace engine
