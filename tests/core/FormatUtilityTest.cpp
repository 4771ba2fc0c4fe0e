/*
 * Pins the exact text produced by the formatting helpers for durations, digit grouping, metric
 * prefixes, ordinals and escaped Base64. Most tests walk a table of inputs and expected strings
 * and print the input when a case fails. Several cases fix what happens outside the ordinary
 * range, such as negative numbers, the limits of int64_t and text that is not ASCII.
 */
#include "core/FormatUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/runtime/FormatException.h"

namespace {

using TimeFormat = FormatUtility::TimeFormat;

TEST(FormatUtilityTest, FormatToTime) {
    struct Case {
        int64_t seconds;
        TimeFormat format;
        const char* expected;
    };
    // Hours are not wrapped into days: 90061 is 25 * 3600 + 60 + 1. Components are padded to two
    // digits and grow when they need more. For the largest value the remainder after whole hours
    // is 1807 seconds, which gives 30:07.
    const Case cases[] = {
        {90061, TimeFormat::HMS, "25:01:01"},  // a day, an hour, a minute and a second
        {3725, TimeFormat::MS, "02:05"},       // whole hours dropped
        {3725, TimeFormat::S, "05"},
        {0, TimeFormat::HMS, "00:00:00"},
        {59, TimeFormat::S, "59"},
        {360000, TimeFormat::HMS, "100:00:00"},
        {86399, TimeFormat::HMS, "23:59:59"},
        // Negative durations keep the runtime's signed components.
        {-3725, TimeFormat::HMS, "-01:-02:-05"},
        {-3725, TimeFormat::MS, "-02:-05"},
        {-5, TimeFormat::S, "-05"},
        {std::numeric_limits<int64_t>::max(), TimeFormat::HMS, "2562047788015215:30:07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, FormatUtility::FormatToTime(c.seconds, c.format)) << c.seconds;
    }
}

TEST(FormatUtilityTest, FormatToTimeRejectsAnUnknownFormat) {
    try {
        // The cast makes a value that matches no known format; it must be refused with a message
        // that mentions the format argument.
        FormatUtility::FormatToTime(5, static_cast<TimeFormat>(3));
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("format"), std::string::npos) << e.what();
    }
}

TEST(FormatUtilityTest, ThousandsSeparator) {
    struct Case {
        int64_t value;
        const char* expected;
    };
    // Grouping applies to positive values, and negative ones keep their plain digits. The minimum
    // matters because it has no positive counterpart in int64_t, so negating it in order to group
    // it would overflow.
    for (Case c : {Case{10, "10"}, Case{11, "11"}, Case{1000, "1,000"}, Case{-5000, "-5000"}, Case{0, "0"},
                   Case{5, "5"}, Case{999, "999"}, Case{1234567, "1,234,567"},
                   Case{std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
                   Case{std::numeric_limits<int64_t>::min(), "-9223372036854775808"}}) {
        EXPECT_EQ(c.expected, FormatUtility::FormatWithThousandsSeparator(c.value)) << c.value;
    }
}

TEST(FormatUtilityTest, MetricPrefix) {
    struct Case {
        int64_t value;
        const char* expected;
    };
    // The prefix is chosen before rounding: 999999 becomes 999.999, which rounds to 1000.00 and
    // stays K instead of turning into 1.00M. Values below 1000 and negative ones get no prefix.
    // 12.345 has no exact binary form, so it is not a tie and gives 12.35.
    for (Case c : {Case{1500, "1.50K"}, Case{2000000, "2.00M"}, Case{999999, "1000.00K"}, Case{999, "999"},
                   Case{1000, "1.00K"}, Case{12345, "12.35K"}, Case{1000000000, "1.00B"},
                   Case{1000000000000, "1.00T"}, Case{1000000000000000, "1.00P"},
                   Case{1000000000000000000, "1.00E"}, Case{std::numeric_limits<int64_t>::max(), "9.22E"},
                   Case{-5000, "-5000"}, Case{50, "50"}, Case{5, "5"}}) {
        EXPECT_EQ(c.expected, FormatUtility::FormatWithMetricPrefix(c.value)) << c.value;
    }
    // 1.125 is exact in binary: the half goes to the even digit.
    EXPECT_EQ("1.12K", FormatUtility::FormatWithMetricPrefix(1125));
    EXPECT_EQ("1.14K", FormatUtility::FormatWithMetricPrefix(1135));
}

TEST(FormatUtilityTest, PlaceNumber) {
    struct Case {
        int num;
        const char* expected;
    };
    // The last digit picks the suffix, except that endings 11 to 13 take "th": 101 gives 101st but
    // 111 gives 111th. Zero and negative numbers get no suffix.
    for (Case c : {Case{1, "1st"}, Case{2, "2nd"}, Case{3, "3rd"}, Case{4, "4th"}, Case{11, "11th"},
                   Case{12, "12th"}, Case{13, "13th"}, Case{21, "21st"}, Case{22, "22nd"}, Case{101, "101st"},
                   Case{111, "111th"}, Case{112, "112th"}, Case{0, "0"}, Case{-1, "-1"}, Case{-11, "-11"}}) {
        EXPECT_EQ(c.expected, FormatUtility::PlaceNumber(c.num)) << c.num;
    }
}

TEST(FormatUtilityTest, ToInt) {
    EXPECT_EQ(1, FormatUtility::ToInt(true));
    EXPECT_EQ(0, FormatUtility::ToInt(false));
}

TEST(FormatUtilityTest, Base64EscapedRoundTrip) {
    // Base64 uses '/' and '+', which are escaped here as %2f and %2b with lower-case hex digits.
    EXPECT_EQ("aGVsbG8gd29ybGQ%2f", FormatUtility::ToBase64EscapedString("hello world?"));
    EXPECT_EQ("b2s%2b", FormatUtility::ToBase64EscapedString("ok>"));
    // Lengths 1, 2 and 3 cover the cases with two, one and no padding characters.
    for (const char* text : {"", "a", "ab", "abc", "5;3;0;0;0;0;0;0;100;2000;50;app", "~!@#$%^&*()_+ =/?"}) {
        EXPECT_EQ(text, FormatUtility::FromBase64EscapedString(FormatUtility::ToBase64EscapedString(text)))
            << text;
    }
}

TEST(FormatUtilityTest, Base64TextIsAscii) {
    // Non-ASCII characters go out as '?', and bytes above 127 come back as '?'.
    EXPECT_EQ("caf?",
              FormatUtility::FromBase64EscapedString(FormatUtility::ToBase64EscapedString("caf\xC3\xA9")));
    // A four-byte UTF-8 character also becomes a single '?', so replacement goes by character and
    // not by byte.
    EXPECT_EQ("a?b",
              FormatUtility::FromBase64EscapedString(FormatUtility::ToBase64EscapedString("a\xF0\x9F\x98\x80"
                                                                                          "b")));
    EXPECT_EQ("??", FormatUtility::FromBase64String("//4="));
    EXPECT_EQ("foobar", FormatUtility::FromBase64String("Zm9vYmFy"));
}

TEST(FormatUtilityTest, EscapedPlusStaysABase64Character) {
    // "b2s+" is "ok>"; a producer that left '+' unescaped must not lose it.
    EXPECT_EQ("ok>", FormatUtility::FromBase64EscapedString("b2s+"));
    // The writer uses lower-case escapes, but the reader takes either case.
    EXPECT_EQ("ok>", FormatUtility::FromBase64EscapedString("b2s%2B"));
    EXPECT_EQ("ok>", FormatUtility::FromBase64EscapedString("b2s%2b"));
}

TEST(FormatUtilityTest, NotBase64Throws) {
    EXPECT_THROW(FormatUtility::FromBase64String("not base64!"), engine::FormatException);
    // These are valid Base64 characters, but the length is not a multiple of four and missing
    // padding is refused.
    EXPECT_THROW(FormatUtility::FromBase64String("abc"), engine::FormatException);
    // %21 unescapes to '!', so the text turns invalid only after unescaping.
    EXPECT_THROW(FormatUtility::FromBase64EscapedString("Zm9v%21"), engine::FormatException);
}

}  // namespace
