/*
 * Checks time spans from construction through arithmetic to text and back. Values are counted in
 * ticks of 100 nanoseconds, and the limits are tested exactly at MinValue and MaxValue. Failures
 * are told apart by exception type: overflow_error for a span that is too large, invalid_argument
 * for NaN, out_of_range from the constructor, and FormatException for malformed patterns or text.
 */
#include "engine/runtime/TimeSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// 90061.5 seconds are 86400 + 3600 + 60 + 1 + 0.5, so each component is a single unit with 500
// milliseconds left over. The sign is carried by each component, not by the days alone.
TEST(TimeSpanTest, ComponentsOfANegativeSpanAreNegative) {
    TimeSpan span = TimeSpan::FromSeconds(-90061.5);
    EXPECT_EQ(-1, span.Days());
    EXPECT_EQ(-1, span.Hours());
    EXPECT_EQ(-1, span.Minutes());
    EXPECT_EQ(-1, span.Seconds());
    EXPECT_EQ(-500, span.Milliseconds());
    EXPECT_DOUBLE_EQ(-90061.5, span.TotalSeconds());
    EXPECT_DOUBLE_EQ(-90061.5 / 86400, span.TotalDays());
}

// A millisecond is 10,000 ticks, so 1.5 of them must give 15,000 and not be rounded to whole
// milliseconds first.
TEST(TimeSpanTest, FromKeepsFractionsToTheTick) {
    EXPECT_EQ(15'000, TimeSpan::FromMilliseconds(1.5).Ticks());
    EXPECT_EQ(TimeSpan::TicksPerDay / 2, TimeSpan::FromDays(0.5).Ticks());
    EXPECT_EQ(-TimeSpan::TicksPerHour * 3 / 2, TimeSpan::FromHours(-1.5).Ticks());
    EXPECT_EQ(TimeSpan(0, 1, 30), TimeSpan::FromMinutes(1.5));
}

TEST(TimeSpanTest, OverflowThrowsLikeTheRuntime) {
    try {
        TimeSpan::FromDays(1.1e7);
        FAIL() << "no exception";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ("TimeSpan overflowed because the duration is too long.", e.what());
    }
    EXPECT_THROW(TimeSpan::FromSeconds(INFINITY), std::overflow_error);
    EXPECT_THROW(TimeSpan::FromSeconds(NAN), std::invalid_argument);
    EXPECT_THROW(TimeSpan::MaxValue + TimeSpan(1), std::overflow_error);
    EXPECT_THROW(TimeSpan::MinValue - TimeSpan(1), std::overflow_error);
    // MinValue lies one tick further from zero than MaxValue, so neither its negation nor its
    // Duration() can be represented.
    EXPECT_THROW(-TimeSpan::MinValue, std::overflow_error);
    EXPECT_THROW(TimeSpan::MinValue.Duration(), std::overflow_error);
    EXPECT_THROW(TimeSpan::MaxValue * 2.0, std::overflow_error);
    EXPECT_THROW(TimeSpan(INT32_MAX, INT32_MAX, 0, 0, 0), std::out_of_range);
    // 2^63 ticks is exactly the double nearest to MaxValue.
    EXPECT_EQ(TimeSpan::MaxValue, TimeSpan::FromMilliseconds(922337203685477.5807));
}

TEST(TimeSpanTest, ArithmeticAndComparison) {
    TimeSpan a(0, 1, 0), b(0, 0, 30);
    EXPECT_EQ(TimeSpan(0, 1, 30), a + b);
    EXPECT_EQ(TimeSpan(0, 0, 30), a - b);
    EXPECT_EQ(TimeSpan(0, 2, 0), a * 2.0);
    EXPECT_EQ(TimeSpan(0, 0, 20), a / 3.0);
    EXPECT_DOUBLE_EQ(2.0, a / b);
    EXPECT_LT(b, a);
    EXPECT_EQ(TimeSpan(0, 1, 0), (-a).Duration());
}

TEST(TimeSpanTest, StandardTextForms) {
    TimeSpan span(1, 2, 3, 4, 5);
    EXPECT_EQ("1.02:03:04.0050000", span.ToString());
    EXPECT_EQ("1.02:03:04.0050000", span.ToString("c"));
    EXPECT_EQ("1:2:03:04.005", span.ToString("g"));
    EXPECT_EQ("1:02:03:04.0050000", span.ToString("G"));
    EXPECT_EQ("00:00:00", TimeSpan::Zero.ToString());
    EXPECT_EQ("0:00:00", TimeSpan::Zero.ToString("g"));
    EXPECT_EQ("-01:02:05", TimeSpan::FromSeconds(-3725).ToString());
    EXPECT_EQ("00:00:01.5000000", TimeSpan::FromSeconds(1.5).ToString());
    EXPECT_EQ("10675199.02:48:05.4775807", TimeSpan::MaxValue.ToString());
    EXPECT_EQ("-10675199.02:48:05.4775808", TimeSpan::MinValue.ToString());
}

// Literal characters need a backslash or quotes. "ff" cuts instead of rounding: 56 milliseconds
// are .056 and give "05". "FF" also drops trailing zeros, so a whole second leaves an empty
// string.
TEST(TimeSpanTest, CustomFormats) {
    TimeSpan span(1, 2, 3, 4, 56);
    EXPECT_EQ("02:03:04", span.ToString("hh\\:mm\\:ss"));
    EXPECT_EQ("02:03:04", span.ToString("hh':'mm':'ss"));
    EXPECT_EQ("1d 2h", span.ToString("%d'd '%h'h'"));
    EXPECT_EQ("001.05", span.ToString("ddd\\.ff"));
    EXPECT_EQ("056", span.ToString("fff"));
    EXPECT_EQ("056", span.ToString("FFF"));
    EXPECT_EQ("05", span.ToString("FF"));
    EXPECT_EQ("", TimeSpan(0, 0, 1).ToString("FF"));
    // Custom patterns show magnitudes only.
    EXPECT_EQ("01:02", TimeSpan::FromMinutes(-62).ToString("hh\\:mm"));
    // In order: an unescaped colon, too many hour letters, an unknown letter, a lone "%", eight
    // fraction digits where ticks have seven, an unclosed quote and a trailing backslash.
    for (const char* bad : {"hh:mm", "hhh", "x", "%", "ffffffff", "'open", "hh\\"}) {
        EXPECT_THROW(span.ToString(bad), FormatException) << bad;
    }
}

TEST(TimeSpanTest, ParseAcceptsTheInvariantForms) {
    struct Case {
        const char* text;
        TimeSpan expected;
    };
    // A lone number means days, so "10" is ten days. With four parts the first is the days,
    // whether a dot or a colon follows it.
    const Case cases[] = {
        {"1.02:03:04.005", TimeSpan(1, 2, 3, 4, 5)},
        {"-01:02:05", TimeSpan::FromSeconds(-3725)},
        {"10", TimeSpan(10, 0, 0, 0)},
        {" 12:30 ", TimeSpan(12, 30, 0)},
        {"1:2:3:4", TimeSpan(1, 2, 3, 4)},
        {"1:02:03:04.0050000", TimeSpan(1, 2, 3, 4, 5)},
        {"1.2:3", TimeSpan(1, 2, 3, 0)},
        {"00:00:01.5", TimeSpan::FromSeconds(1.5)},
        {"0:0:0.0000001", TimeSpan(1)},
        {"10675199.02:48:05.4775807", TimeSpan::MaxValue},
        {"-10675199.02:48:05.4775808", TimeSpan::MinValue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, TimeSpan::Parse(c.text)) << c.text;
        // An empty optional is unequal to every TimeSpan, so this also fails when TryParse answers
        // nothing.
        EXPECT_EQ(c.expected, TimeSpan::TryParse(c.text)) << c.text;
    }
}

TEST(TimeSpanTest, ParseRejectsOtherText) {
    for (const char* bad : {"", "abc", "1:2:3:4:5", "1.", "12:", "1.2", "1:2.5", "--1", "1 2", "1:2:3,5"}) {
        EXPECT_THROW(TimeSpan::Parse(bad), FormatException) << bad;
        EXPECT_FALSE(TimeSpan::TryParse(bad).has_value()) << bad;
    }
    // These are well formed but out of range, such as hour 24 or an eighth fraction digit. Parse
    // separates them from malformed text by its exception; TryParse answers empty for both.
    for (const char* tooLarge :
         {"24:00", "12:60", "0:0:60", "0:0:0.12345678", "10675200", "10675199.02:48:05.4775808"}) {
        EXPECT_THROW(TimeSpan::Parse(tooLarge), std::overflow_error) << tooLarge;
        EXPECT_FALSE(TimeSpan::TryParse(tooLarge).has_value()) << tooLarge;
    }
}

TEST(TimeSpanTest, TextRoundTrips) {
    // MinValue has no positive counterpart, so a parser that built the magnitude as a TimeSpan and
    // then negated it would fail here.
    for (TimeSpan span : {TimeSpan::Zero, TimeSpan(1), TimeSpan(-1), TimeSpan(1, 2, 3, 4, 5),
                          TimeSpan::FromSeconds(-3725), TimeSpan::MaxValue, TimeSpan::MinValue}) {
        EXPECT_EQ(span, TimeSpan::Parse(span.ToString())) << span.ToString();
        EXPECT_EQ(span, TimeSpan::Parse(span.ToString("G"))) << span.ToString("G");
        EXPECT_EQ(span, TimeSpan::Parse(span.ToString("g"))) << span.ToString("g");
    }
}

}  // namespace
}  // namespace engine
