/*
 * Pins down the calendar arithmetic, Unix time conversion, formatting, parsing and local time
 * behaviour of DateTime. Equality between two DateTime values looks at the ticks and not at the
 * kind, so tests that care about the kind check Kind() in a separate expectation. Many tests
 * compare against kSample, whose Unix time is 1612528632. The LocalTimeTest fixture replaces the
 * TZ variable of the whole process around each of its tests and puts it back, so the plain tests
 * keep running in the zone the process started with.
 */
#include "engine/runtime/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// 2021-02-05 12:37:12, a Friday.
const DateTime kSample(2021, 2, 5, 12, 37, 12, DateTimeKind::Utc);

// The day of the year is counted from 1: 31 days of January plus 5 give 36.
TEST(DateTimeTest, CalendarParts) {
    DateTime t(2021, 2, 5, 12, 37, 12, 345);
    EXPECT_EQ(2021, t.Year());
    EXPECT_EQ(2, t.Month());
    EXPECT_EQ(5, t.Day());
    EXPECT_EQ(12, t.Hour());
    EXPECT_EQ(37, t.Minute());
    EXPECT_EQ(12, t.Second());
    EXPECT_EQ(345, t.Millisecond());
    EXPECT_EQ(DayOfWeek::Friday, t.DayOfWeek());
    EXPECT_EQ(36, t.DayOfYear());
    EXPECT_EQ(DateTime(2021, 2, 5), t.Date());
    EXPECT_EQ(TimeSpan(0, 12, 37, 12, 345), t.TimeOfDay());
    // The two ends of the range are checked as well, since the split of ticks into year, month and
    // day is easiest to get wrong by one there.
    EXPECT_EQ(DayOfWeek::Monday, DateTime::MinValue.DayOfWeek());
    EXPECT_EQ(DayOfWeek::Saturday, DateTime(2000, 1, 1).DayOfWeek());
    EXPECT_EQ(366, DateTime(2024, 12, 31).DayOfYear());
    // In a common year 1 March is day 31 + 28 + 1 = 60.
    EXPECT_EQ(60, DateTime(2023, 3, 1).DayOfYear());
    EXPECT_EQ(9999, DateTime::MaxValue.Year());
    EXPECT_EQ(12, DateTime::MaxValue.Month());
    EXPECT_EQ(31, DateTime::MaxValue.Day());
    // Date() has to carry the kind over; an equality check alone would not notice its loss.
    EXPECT_EQ(DateTimeKind::Utc, kSample.Date().Kind());
}

// A year divisible by 4 is a leap year, except a century that is not divisible by 400: 1900 is not
// one, 1600 and 2000 are.
TEST(DateTimeTest, LeapYears) {
    struct Case {
        int year;
        bool leap;
    };
    for (Case c : {Case{2000, true}, Case{1900, false}, Case{2024, true}, Case{2023, false}, Case{1600, true},
                   Case{1, false}, Case{4, true}, Case{9999, false}}) {
        EXPECT_EQ(c.leap, DateTime::IsLeapYear(c.year)) << c.year;
        EXPECT_EQ(c.leap ? 29 : 28, DateTime::DaysInMonth(c.year, 2)) << c.year;
    }
    EXPECT_EQ(31, DateTime::DaysInMonth(2023, 12));
    EXPECT_EQ(30, DateTime::DaysInMonth(2023, 4));
    EXPECT_NO_THROW(DateTime(2024, 2, 29));
    // The constructor refuses parts that are out of range instead of carrying them over, so 29
    // February 2023 does not become 1 March, and 1000 milliseconds do not become a second.
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2023, 13, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2023, 1, 1, 24, 0, 0), std::out_of_range);
    EXPECT_THROW(DateTime(2023, 1, 1, 0, 0, 0, 1000), std::out_of_range);
    // A single integer is taken as a tick count. Both values lie one tick outside the accepted
    // range.
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
    EXPECT_THROW(DateTime::DaysInMonth(2023, 0), std::out_of_range);
}

TEST(DateTimeTest, UnixSeconds) {
    EXPECT_EQ(DateTime::UnixEpoch, DateTime::FromUnixSeconds(0));
    EXPECT_EQ(DateTimeKind::Utc, DateTime::FromUnixSeconds(0).Kind());
    EXPECT_EQ(kSample, DateTime::FromUnixSeconds(1612528632));
    EXPECT_EQ(1612528632, kSample.ToUnixSeconds());
    // Whole seconds, truncated toward zero, whatever the kind.
    EXPECT_EQ(1, DateTime::UnixEpoch.AddSeconds(1.9).ToUnixSeconds());
    // Rounding down would give -1 here and -2 for the next line, so times before the epoch are
    // what tells truncation from a floor.
    EXPECT_EQ(0, DateTime::UnixEpoch.AddSeconds(-0.5).ToUnixSeconds());
    EXPECT_EQ(-1, DateTime::UnixEpoch.AddSeconds(-1.5).ToUnixSeconds());
    // The ticks are used as they stand, with no local offset applied, so relabelling the kind does
    // not change the result.
    EXPECT_EQ(1612528632, DateTime::SpecifyKind(kSample, DateTimeKind::Local).ToUnixSeconds());
    // Year 1 starts 719162 days before the epoch, and 719162 * 86400 = 62135596800.
    EXPECT_EQ(-62135596800, DateTime::MinValue.ToUnixSeconds());
    EXPECT_EQ(253402300799, DateTime::MaxValue.ToUnixSeconds());
    EXPECT_EQ(DateTime::MinValue, DateTime::FromUnixSeconds(-62135596800));
    // One second beyond either end has to throw, while the end itself, tested just above, still
    // converts.
    EXPECT_THROW(DateTime::FromUnixSeconds(-62135596801), std::out_of_range);
    EXPECT_THROW(DateTime::FromUnixSeconds(253402300800), std::out_of_range);
    EXPECT_EQ(kSample.AddMilliseconds(250), DateTime::FromUnixMilliseconds(1612528632250));
    EXPECT_EQ(1612528632250, kSample.AddMilliseconds(250).ToUnixMilliseconds());
}

TEST(DateTimeTest, Arithmetic) {
    DateTime t(2024, 1, 31, 10, 0, 0);
    // One and a half days are 36 hours, which lead from 31 January 10:00 to 1 February 22:00.
    EXPECT_EQ(DateTime(2024, 2, 1, 22, 0, 0), t.AddDays(1.5));
    EXPECT_EQ(DateTime(2024, 1, 31, 9, 59, 59), t.AddSeconds(-1));
    // A tick is 100 ns, so 0.0001 ms is exactly one tick. This fails if the argument is rounded to
    // whole milliseconds.
    EXPECT_EQ(DateTime(2024, 1, 31, 10, 0, 0).Ticks() + 1, t.AddMilliseconds(0.0001).Ticks());
    // The day is cut to the length of the target month: 31 January plus one month gives 29
    // February 2024, and minus two months gives 30 November 2023. AddYears does the same with 29
    // February.
    EXPECT_EQ(DateTime(2024, 2, 29, 10, 0, 0), t.AddMonths(1));
    EXPECT_EQ(DateTime(2023, 11, 30, 10, 0, 0), t.AddMonths(-2));
    EXPECT_EQ(DateTime(2025, 2, 28), DateTime(2024, 2, 29).AddYears(1));
    EXPECT_EQ(TimeSpan(1, 12, 0, 0), t.AddDays(1.5) - t);
    EXPECT_EQ(t, (t + TimeSpan(0, 5, 0)) - TimeSpan(0, 5, 0));
    EXPECT_EQ(DateTimeKind::Utc, kSample.AddHours(1).Kind());

    // The message text is part of the expected behaviour, so the exception is caught by hand.
    // FAIL() leaves the test at once if nothing was thrown.
    try {
        DateTime::MaxValue.AddTicks(1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ("The added or subtracted value results in an un-representable DateTime.", e.what());
    }
    EXPECT_THROW(DateTime::MinValue - TimeSpan(1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue.AddDays(-1), std::out_of_range);
    // Converting a huge double or NaN to an integer is undefined in C++, so the range test has to
    // come before the cast. NaN also compares false with both bounds, so a check written as "below
    // the minimum or above the maximum" would let it through.
    EXPECT_THROW(DateTime::MinValue.AddDays(1e300), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue.AddDays(NAN), std::out_of_range);
    EXPECT_THROW(DateTime::MaxValue.AddMonths(1), std::out_of_range);
    // The supported years 1 to 9999 span fewer than 120000 months, so this step is out of range
    // from whatever date it starts.
    EXPECT_THROW(t.AddMonths(120001), std::out_of_range);
    // The extreme spans must be refused before the tick sum can overflow and wrap round to a value
    // that looks valid.
    EXPECT_THROW(t + TimeSpan::MaxValue, std::out_of_range);
    EXPECT_THROW(t - TimeSpan::MinValue, std::out_of_range);
}

// Both values hold the same ticks under different kinds. They compare equal even in a zone where
// they would mean different instants.
TEST(DateTimeTest, ComparisonIgnoresTheKind) {
    DateTime utc(kSample.Ticks(), DateTimeKind::Utc);
    DateTime local(kSample.Ticks(), DateTimeKind::Local);
    EXPECT_EQ(utc, local);
    EXPECT_LT(utc, local.AddTicks(1));
    EXPECT_GT(DateTime::MaxValue, DateTime::MinValue);
}

TEST(DateTimeTest, StandardFormats) {
    DateTime unspecified(2021, 2, 5, 12, 37, 12);
    DateTime withMs(2021, 2, 5, 12, 37, 12, 123, DateTimeKind::Utc);
    // Calling ToString() without a format gives the same text as "G".
    EXPECT_EQ("02/05/2021 12:37:12", unspecified.ToString());
    EXPECT_EQ("02/05/2021 12:37:12", unspecified.ToString("G"));
    EXPECT_EQ("02/05/2021", unspecified.ToString("d"));
    EXPECT_EQ("Friday, 05 February 2021", unspecified.ToString("D"));
    EXPECT_EQ("Friday, 05 February 2021 12:37", unspecified.ToString("f"));
    EXPECT_EQ("Friday, 05 February 2021 12:37:12", unspecified.ToString("F"));
    EXPECT_EQ("02/05/2021 12:37", unspecified.ToString("g"));
    EXPECT_EQ("February 05", unspecified.ToString("M"));
    EXPECT_EQ("2021 February", unspecified.ToString("y"));
    EXPECT_EQ("12:37", unspecified.ToString("t"));
    EXPECT_EQ("12:37:12", unspecified.ToString("T"));
    EXPECT_EQ("2021-02-05T12:37:12", unspecified.ToString("s"));
    // The "u" and "r" formats append Z and GMT as fixed text. The value here is of unspecified
    // kind, and its hours are printed unconverted.
    EXPECT_EQ("2021-02-05 12:37:12Z", unspecified.ToString("u"));
    EXPECT_EQ("Fri, 05 Feb 2021 12:37:12 GMT", unspecified.ToString("r"));
    // "o" prints seven fraction digits, one per tick position, and ends with a suffix that depends
    // on the kind: none for Unspecified, Z for Utc.
    EXPECT_EQ("2021-02-05T12:37:12.0000000", unspecified.ToString("o"));
    EXPECT_EQ("2021-02-05T12:37:12.1230000Z", withMs.ToString("O"));
    EXPECT_EQ("0001-01-01T00:00:00.0000000", DateTime::MinValue.ToString("o"));
    EXPECT_EQ("9999-12-31T23:59:59.9999999", DateTime::MaxValue.ToString("o"));
    EXPECT_EQ("01/01/0001 00:00:00", DateTime::MinValue.ToString());
}

// The two values are picked to differ where specifiers branch: t has 120 ms and kind Utc, early
// lies just after midnight with no fraction and no kind.
TEST(DateTimeTest, CustomFormats) {
    DateTime t(2021, 2, 5, 12, 37, 12, 120, DateTimeKind::Utc);
    DateTime early(2021, 2, 5, 0, 5, 9);
    struct Case {
        const char* format;
        DateTime time;
        const char* expected;
    };
    // Lower-case f keeps trailing zeros ("120") and upper-case F drops them ("12"); with nothing
    // left, the point before F goes too, so "ss.FFFFFFF" gives "09". The 12-hour clock shows hour
    // 0 as 12. A percent sign makes a lone letter a custom specifier, since "H" by itself would be
    // looked up as a standard format.
    const Case cases[] = {
        {"dd.MM.yy HH:mm:ss", t, "05.02.21 12:37:12"},
        {"dd.MM.yyyy HH:mm", t, "05.02.2021 12:37"},
        {"MM.dd.yy", t, "02.05.21"},
        {"d/M/y", t, "5/2/21"},
        {"ddd MMM", t, "Fri Feb"},
        {"dddd MMMM", t, "Friday February"},
        {"yyyyy", t, "02021"},
        {"h:mm tt", t, "12:37 PM"},
        {"h:mm tt", early, "12:05 AM"},
        {"hh:m:s t", early, "12:5:9 A"},
        {"%H", early, "0"},
        {"fff", t, "120"},
        {"FFF", t, "12"},
        {"ss.FFFFFFF", early, "09"},
        {"yyyy-MM-ddTHH:mm:ss.FFFFFFFK", t, "2021-02-05T12:37:12.12Z"},
        {"yyyy-MM-ddTHH:mm:ss.FFFFFFFK", early, "2021-02-05T00:05:09"},
        {"'Quoted' \\H \"x\"", t, "Quoted H x"},
        {"zzz", t, "+00:00"},
        {"gg yyyy", t, "A.D. 2021"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.time.ToString(c.format)) << c.format;
    // In order: an unknown standard letter, eight fraction digits where seven is the limit, an
    // unclosed quote, a backslash with nothing to escape, and a percent sign with no specifier
    // after it.
    for (const char* bad : {"q", "ffffffff", "'open", "\\", "%"}) {
        EXPECT_THROW(t.ToString(bad), FormatException) << bad;
    }
}

TEST(DateTimeTest, ParseInvariantForms) {
    struct Case {
        const char* text;
        DateTime expected;
    };
    // With slashes and the year last, the month comes first; with the year first, the order is
    // year, month, day. 12:05 am is five past midnight. The eighth fraction digit is dropped, not
    // rounded: .12345678 gives 1234567 ticks, where rounding would give 1234568.
    const Case cases[] = {
        {"02/05/2021 12:37:12", DateTime(2021, 2, 5, 12, 37, 12)},
        {"2/5/2021", DateTime(2021, 2, 5)},
        {"2/5/2021 1:05 PM", DateTime(2021, 2, 5, 13, 5, 0)},
        {"2/5/2021 12:05 am", DateTime(2021, 2, 5, 0, 5, 0)},
        {"2021-02-05", DateTime(2021, 2, 5)},
        {"2021-02-05T12:37:12", DateTime(2021, 2, 5, 12, 37, 12)},
        {" 2021-02-05 12:37:12.5 ", DateTime(2021, 2, 5, 12, 37, 12, 500)},
        {"2021/02/05 12:37", DateTime(2021, 2, 5, 12, 37, 0)},
        {"05 Feb 2021", DateTime(2021, 2, 5)},
        {"February 5, 2021", DateTime(2021, 2, 5)},
        {"Friday, 05 February 2021 12:37:12", DateTime(2021, 2, 5, 12, 37, 12)},
        {"01/01/0001 00:00:00", DateTime::MinValue},
        {"2021-02-05T12:37:12.12345678", DateTime(2021, 2, 5, 12, 37, 12).AddTicks(1234567)},
    };
    for (const Case& c : cases) {
        std::optional<DateTime> parsed = DateTime::TryParse(c.text);
        // ASSERT_TRUE ends the test here, because the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(c.expected, *parsed) << c.text;
        EXPECT_EQ(DateTimeKind::Unspecified, parsed->Kind()) << c.text;
    }
}

TEST(DateTimeTest, ParseRejectsOtherText) {
    // 13/01/2021 is not retried with the day first, 13:00 does not go together with PM, and a
    // weekday name must match the date: 5 February 2021 was a Friday.
    for (const char* bad : {"", "abc", "13/01/2021", "2021-02-30", "2021-02-05T25:00", "2021-02-05 12:60",
                            "2/5/2021 13:00 PM", "Thu, 05 Feb 2021", "2021-02-05 x", "12:37:12:00"}) {
        EXPECT_FALSE(DateTime::TryParse(bad).has_value()) << bad;
    }
    try {
        DateTime::Parse("abc");
        FAIL() << "no exception";
    } catch (const FormatException& e) {
        EXPECT_STREQ("String 'abc' was not recognized as a valid DateTime.", e.what());
    }
}

TEST(DateTimeTest, ZonesInParsedText) {
    // RoundtripKind turns the trailing Z into kind Utc and leaves the clock time alone.
    DateTime utc = DateTime::Parse("2021-02-05T12:37:12Z", DateTimeStyles::RoundtripKind);
    EXPECT_EQ(DateTimeKind::Utc, utc.Kind());
    EXPECT_EQ(kSample, utc);
    // The offset is subtracted to reach UTC: 14:37:12 at +02:00 is 12:37:12. Below, 07:37:12 at
    // -0500 gives the same instant, with the offset written without a colon.
    DateTime adjusted = DateTime::Parse("2021-02-05T14:37:12+02:00", DateTimeStyles::AdjustToUniversal);
    EXPECT_EQ(DateTimeKind::Utc, adjusted.Kind());
    EXPECT_EQ(kSample, adjusted);
    EXPECT_EQ(kSample, DateTime::Parse("Fri, 05 Feb 2021 12:37:12 GMT", DateTimeStyles::AdjustToUniversal));
    EXPECT_EQ(kSample, DateTime::Parse("2021-02-05 07:37:12 -0500", DateTimeStyles::AdjustToUniversal));
    // Without a style a zone means conversion to local time (UTC in the tests).
    DateTime local = DateTime::Parse("2021-02-05T12:37:12Z");
    EXPECT_EQ(DateTimeKind::Local, local.Kind());
    // The ticks equal those of kSample only while the local offset at that instant is zero.
    EXPECT_EQ(kSample, local);
    // The text names no zone. AssumeUniversal supplies UTC, and AdjustToUniversal keeps the result
    // there instead of converting it to local time.
    DateTime assumed = DateTime::Parse("2021-02-05 12:37:12",
                                       DateTimeStyles::AssumeUniversal | DateTimeStyles::AdjustToUniversal);
    EXPECT_EQ(DateTimeKind::Utc, assumed.Kind());
    EXPECT_EQ(DateTimeKind::Local, DateTime::Parse("2021-02-05", DateTimeStyles::AssumeLocal).Kind());
}

TEST(DateTimeTest, TextRoundTrips) {
    // The last value has a fraction of 999 ms plus 1234 ticks, that is .9991234, so a format or
    // parser that stops at milliseconds fails.
    for (DateTime t : {kSample, DateTime(2021, 2, 5, 12, 37, 12), DateTime::MinValue, DateTime::MaxValue,
                       DateTime(2024, 2, 29, 23, 59, 59, 999, DateTimeKind::Utc).AddTicks(1234)}) {
        std::string roundTrip = t.ToString("o");
        DateTime back = DateTime::Parse(roundTrip, DateTimeStyles::RoundtripKind);
        EXPECT_EQ(t, back) << roundTrip;
        EXPECT_EQ(t.Kind(), back.Kind()) << roundTrip;
        EXPECT_EQ(t, DateTime::ParseExact(roundTrip, "o", DateTimeStyles::RoundtripKind)) << roundTrip;
        // The general form keeps whole seconds.
        DateTime seconds(t.Ticks() - t.Ticks() % TimeSpan::TicksPerSecond);
        // These three texts carry neither a fraction nor a zone, so the expected value has its
        // ticks cut to whole seconds and only ticks are compared.
        EXPECT_EQ(seconds, DateTime::Parse(t.ToString())) << t.ToString();
        EXPECT_EQ(seconds, DateTime::Parse(t.ToString("yyyy-MM-dd HH:mm:ss")));
        EXPECT_EQ(seconds, DateTime::Parse(t.ToString("s")));
    }
}

TEST(DateTimeTest, IsoRoundTripFormatTrimsTheFraction) {
    DateTime unspecified(2021, 2, 5, 12, 37, 12);
    DateTime utc = kSample.AddMilliseconds(500);
    EXPECT_EQ("2021-02-05T12:37:12", unspecified.ToString(DateTime::IsoRoundTripFormat));
    EXPECT_EQ("2021-02-05T12:37:12.5Z", utc.ToString(DateTime::IsoRoundTripFormat));
    // MaxValue ends in .9999999, which shows that trimming removes trailing zeros only and that
    // seven digits survive.
    for (DateTime t : {unspecified, utc, DateTime::MaxValue}) {
        DateTime back =
            DateTime::Parse(t.ToString(DateTime::IsoRoundTripFormat), DateTimeStyles::RoundtripKind);
        EXPECT_EQ(t, back);
        EXPECT_EQ(t.Kind(), back.Kind());
    }
}

TEST(DateTimeTest, ParseExact) {
    EXPECT_EQ(DateTime(2021, 2, 5, 12, 37, 12),
              DateTime::ParseExact("05.02.21 12:37:12", "dd.MM.yy HH:mm:ss"));
    // Two-digit years land in 1950..2049.
    EXPECT_EQ(2049, DateTime::ParseExact("01.01.49 00:00:00", "dd.MM.yy HH:mm:ss").Year());
    EXPECT_EQ(1950, DateTime::ParseExact("01.01.50 00:00:00", "dd.MM.yy HH:mm:ss").Year());
    EXPECT_EQ(DateTime(2021, 2, 5, 12, 37, 0), DateTime::ParseExact("05.02.2021 12:37", "dd.MM.yyyy HH:mm"));
    EXPECT_EQ(DateTime(2021, 2, 5, 12, 37, 12),
              DateTime::ParseExact("2021-02-05 12:37:12", "yyyy-MM-dd HH:mm:ss"));
    // The pattern has no date, so only the time of day is checked and the date filled in by the
    // parser is left open.
    EXPECT_EQ(TimeSpan(12, 37, 12), DateTime::ParseExact("12:37:12", "T").TimeOfDay());
    EXPECT_EQ(DateTime(2021, 2, 5, 13, 5, 0), DateTime::ParseExact("5/2/2021 1:05 PM", "d/M/yyyy h:mm tt"));
    // With F specifiers the fraction is optional when parsing, and the point before it may be
    // missing too.
    EXPECT_EQ(DateTime(2021, 2, 5, 12, 37, 12),
              DateTime::ParseExact("2021-02-05T12:37:12", "yyyy-MM-ddTHH:mm:ss.FFF"));
    EXPECT_EQ(DateTime(2021, 2, 5, 12, 37, 12, 500),
              DateTime::ParseExact("2021-02-05T12:37:12.5", "yyyy-MM-ddTHH:mm:ss.FFF"));
    EXPECT_EQ(kSample, DateTime::ParseExact("Fri, 05 Feb 2021 12:37:12 GMT", "r"));
    DateTime u = DateTime::ParseExact("2021-02-05 12:37:12Z", "u", DateTimeStyles::AdjustToUniversal);
    EXPECT_EQ(kSample, u);
    EXPECT_EQ(DateTimeKind::Utc, u.Kind());

    // Each text breaks the pattern once: a one-digit day, missing seconds, a trailing space, day
    // 32, 29 February in a common year, and wrong separators. The try form has to return an empty
    // optional where the other one throws.
    for (const char* text : {"5.02.21 12:37:12", "05.02.21 12:37", "05.02.21 12:37:12 ", "32.01.21 00:00:00",
                             "29.02.21 00:00:00", "05-02-21 12:37:12"}) {
        EXPECT_FALSE(DateTime::TryParseExact(text, "dd.MM.yy HH:mm:ss").has_value()) << text;
        EXPECT_THROW(DateTime::ParseExact(text, "dd.MM.yy HH:mm:ss"), FormatException) << text;
    }
    EXPECT_FALSE(DateTime::TryParseExact("Thu, 05 Feb 2021 12:37:12 GMT", "r").has_value());
    // An unusable format raises the same exception type as text that does not match.
    EXPECT_THROW(DateTime::ParseExact("x", "q"), FormatException);
}

// Local time follows TZ; a POSIX rule needs no zone files. Central Europe: +1, summer +2, the
// change on the last Sundays of March (02:00 -> 03:00) and October (03:00 -> 02:00).
class LocalTimeTest : public ::testing::Test {
protected:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid after the variable changes.
    void SetUp() override {
        const char* previous = std::getenv("TZ");
        if (previous != nullptr) saved_ = previous;
        // POSIX counts offsets west of Greenwich as positive, so CET-1 means UTC+1. In M3.5.0,
        // week 5 stands for the last one and day 0 for Sunday; the change is at 02:00 unless a
        // time such as /3 follows.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // The C library keeps its own copy of the zone rules, and tzset makes it read TZ again.
        tzset();
    }
    // Runs after failed tests as well, so the zone does not leak into later tests of the same
    // process.
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            // A variable that was missing is removed again and not set to an empty string, since
            // an empty TZ can select another zone than a missing one.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty if TZ was not set before the test, which is different from a TZ set to an empty
    // string.
    std::optional<std::string> saved_;
};

TEST_F(LocalTimeTest, UtcToLocalAndBack) {
    DateTime winter(2021, 1, 1, 12, 0, 0, DateTimeKind::Utc);
    DateTime summer(2021, 7, 1, 12, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(DateTime(2021, 1, 1, 13, 0, 0), winter.ToLocalTime());
    EXPECT_EQ(DateTimeKind::Local, winter.ToLocalTime().Kind());
    EXPECT_EQ(DateTime(2021, 7, 1, 14, 0, 0), summer.ToLocalTime());
    EXPECT_EQ(summer, summer.ToLocalTime().ToUniversalTime());
    EXPECT_EQ(DateTimeKind::Utc, summer.ToLocalTime().ToUniversalTime().Kind());
    // Unspecified counts as UTC one way and as local the other way.
    EXPECT_EQ(DateTime(2021, 7, 1, 14, 0, 0), DateTime(2021, 7, 1, 12, 0, 0).ToLocalTime());
    EXPECT_EQ(DateTime(2021, 7, 1, 10, 0, 0), DateTime(2021, 7, 1, 12, 0, 0).ToUniversalTime());
    EXPECT_EQ(winter, winter.ToUniversalTime());
    // Offsets are in seconds and positive east of Greenwich; the argument is a UTC time, so there
    // is no ambiguity at a clock change.
    EXPECT_EQ(3600, LocalUtcOffsetAtUtc(winter.ToUnixSeconds()));
    EXPECT_EQ(7200, LocalUtcOffsetAtUtc(summer.ToUnixSeconds()));
}

TEST_F(LocalTimeTest, AmbiguousAndMissingLocalTimesUseStandardTime) {
    // 02:30 happens twice on 2021-10-31 and not at all on 2021-03-28.
    EXPECT_EQ(DateTime(2021, 10, 31, 1, 30, 0),
              DateTime(2021, 10, 31, 2, 30, 0, DateTimeKind::Local).ToUniversalTime());
    // The skipped 02:30 is converted with the standard offset as well. It therefore lands on the
    // same UTC time as 03:30 summer time, checked last; 01:30, before the change, gives 00:30.
    EXPECT_EQ(DateTime(2021, 3, 28, 1, 30, 0),
              DateTime(2021, 3, 28, 2, 30, 0, DateTimeKind::Local).ToUniversalTime());
    EXPECT_EQ(DateTime(2021, 3, 28, 0, 30, 0),
              DateTime(2021, 3, 28, 1, 30, 0, DateTimeKind::Local).ToUniversalTime());
    EXPECT_EQ(DateTime(2021, 3, 28, 1, 30, 0),
              DateTime(2021, 3, 28, 3, 30, 0, DateTimeKind::Local).ToUniversalTime());
}

TEST_F(LocalTimeTest, LocalTextCarriesTheOffset) {
    DateTime local(2021, 7, 1, 14, 0, 0, DateTimeKind::Local);
    EXPECT_EQ("2021-07-01T14:00:00.0000000+02:00", local.ToString("o"));
    // One z gives the bare hour, two pad it to two digits, and three add the minutes.
    EXPECT_EQ("+2 +02 +02:00", local.ToString("%z zz zzz"));
    DateTime back = DateTime::Parse(local.ToString("o"), DateTimeStyles::RoundtripKind);
    EXPECT_EQ(local, back);
    EXPECT_EQ(DateTimeKind::Local, back.Kind());
    // With no style given, the Z text is converted to local time, here two hours ahead.
    EXPECT_EQ(DateTime(2021, 7, 1, 14, 0, 0), DateTime::Parse("2021-07-01T12:00:00Z"));
}

// MaxValue plus an hour and MinValue minus an hour cannot be represented; these conversions stop
// at the end of the range, where AddHours-style arithmetic throws. The last check moves inwards,
// so the full hour is applied.
TEST_F(LocalTimeTest, ConversionsClampAtTheEnds) {
    EXPECT_EQ(DateTime::MaxValue, DateTime::MaxValue.ToLocalTime());
    EXPECT_EQ(DateTime::MinValue, DateTime::MinValue.ToUniversalTime());
    EXPECT_EQ(DateTime::MinValue.AddHours(1),
              DateTime::SpecifyKind(DateTime::MinValue, DateTimeKind::Utc).ToLocalTime());
}

// The clock is read before and after, so the test also holds when a second passes between the
// calls.
TEST(DateTimeTest, NowAgreesWithTheClock) {
    int64_t before = static_cast<int64_t>(std::time(nullptr));
    int64_t now = DateTime::UtcNow().ToUnixSeconds();
    int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(DateTimeKind::Utc, DateTime::UtcNow().Kind());
    EXPECT_EQ(DateTimeKind::Local, DateTime::Now().Kind());
    EXPECT_EQ(TimeSpan::Zero, DateTime::Today().TimeOfDay());
}

}  // namespace
}  // namespace engine
