#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime/TimeSpan.h"

namespace engine {

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// How parsing treats time zones (flags, combine with |):
// - None: a text with a zone ("Z", "GMT", "+02:00") is converted to local time (kind Local); a
//   text without one is Unspecified.
// - AdjustToUniversal: a text with a zone (or an assumed one) is converted to UTC (kind Utc).
// - AssumeLocal / AssumeUniversal: a text without a zone is taken to be in that zone.
// - RoundtripKind: "Z" gives kind Utc, an offset gives Local, no zone gives Unspecified; this is
//   what reading back the "o" form needs.
enum class DateTimeStyles {
    None = 0,
    AdjustToUniversal = 1,
    AssumeLocal = 2,
    AssumeUniversal = 4,
    RoundtripKind = 8,
};
constexpr DateTimeStyles operator|(DateTimeStyles a, DateTimeStyles b) {
    return static_cast<DateTimeStyles>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasStyle(DateTimeStyles styles, DateTimeStyles flag) {
    return (static_cast<int>(styles) & static_cast<int>(flag)) != 0;
}

// A calendar date and time of day in the proleptic Gregorian calendar: 100-ns ticks since
// 0001-01-01 00:00:00, from MinValue to MaxValue (9999-12-31 23:59:59.9999999), with a kind.
// Comparisons and equality look at the ticks only, never at the kind. Results outside the range
// throw std::out_of_range. Texts use the invariant culture.
class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;
    // ISO 8601 with the fraction trimmed and the kind's zone: "2021-02-05T12:37:12" (Unspecified),
    // "2021-02-05T12:37:12.5Z" (Utc), "...+02:00" (Local). Parse with RoundtripKind reads it back.
    static constexpr std::string_view IsoRoundTripFormat = "yyyy'-'MM'-'dd'T'HH':'mm':'ss.FFFFFFFK";
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
        : ticks_(ticks), kind_(kind) {
        if (ticks < 0 || ticks > MaxTicks) ThrowBadTicks();
    }
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static const DateTime MinValue;
    static const DateTime MaxValue;
    static const DateTime UnixEpoch;  // 1970-01-01 00:00:00, kind Utc

    static DateTime Now();     // device clock, kind Local
    static DateTime UtcNow();  // device clock, kind Utc
    static DateTime Today();   // Now().Date()

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value.ticks_, kind); }

    // Whole Unix seconds as a UTC time; std::out_of_range outside years 1..9999.
    static DateTime FromUnixSeconds(int64_t seconds);
    static DateTime FromUnixMilliseconds(int64_t milliseconds);
    // Whole seconds since the Unix epoch, truncated toward zero; the kind is not looked at.
    int64_t ToUnixSeconds() const;
    int64_t ToUnixMilliseconds() const;

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }
    engine::DayOfWeek DayOfWeek() const;
    int DayOfYear() const;

    DateTime Add(TimeSpan value) const { return AddTicks(value.Ticks()); }
    DateTime Subtract(TimeSpan value) const;
    TimeSpan Subtract(DateTime value) const { return TimeSpan(ticks_ - value.ticks_); }
    DateTime AddTicks(int64_t value) const;
    // Fractions are kept to the tick (truncated toward zero).
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    // The day is kept, or cut to the last day of the resulting month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    DateTime operator+(TimeSpan value) const { return Add(value); }
    DateTime operator-(TimeSpan value) const { return Subtract(value); }
    TimeSpan operator-(DateTime value) const { return Subtract(value); }
    DateTime& operator+=(TimeSpan value) { return *this = Add(value); }
    DateTime& operator-=(TimeSpan value) { return *this = Subtract(value); }

    constexpr bool operator==(const DateTime& other) const { return ticks_ == other.ticks_; }
    constexpr std::strong_ordering operator<=>(const DateTime& other) const {
        return ticks_ <=> other.ticks_;
    }

    // Unspecified counts as UTC for ToLocalTime and as local for ToUniversalTime; a result beyond
    // the range is clamped to MinValue/MaxValue. The zone is the process's (TZ).
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // The default is the invariant general form "MM/dd/yyyy HH:mm:ss". Standard formats: d, D, f,
    // F, g, G, m/M, o/O (round trip, "2021-02-05T12:37:12.0000000Z"), r/R, s, t, T, u, U, y/Y.
    // Custom patterns: d..dddd, M..MMMM, y..yyyyy, h, hh, H, HH, m, mm, s, ss, f..fffffff,
    // F..FFFFFFF, t, tt, K, z, zz, zzz, g, ':', '/', quoted and backslash-escaped literals.
    // A bad format throws FormatException.
    std::string ToString() const;
    std::string ToString(std::string_view format) const;

    // The invariant forms: "MM/dd/yyyy[ HH:mm[:ss[.fffffff]][ AM|PM]]" (month first, one or two
    // digits), ISO 8601 "yyyy-MM-dd[(T| )HH:mm[:ss[.fffffff]]][Z|+hh:mm|+hhmm]", "yyyy/MM/dd ...",
    // day and month names ("05 Feb 2021", "Friday, 05 February 2021 12:37:12", RFC 1123 with
    // "GMT"), or a time alone (today's date). Throws FormatException.
    static DateTime Parse(std::string_view text, DateTimeStyles styles = DateTimeStyles::None);
    static std::optional<DateTime> TryParse(std::string_view text,
                                            DateTimeStyles styles = DateTimeStyles::None);
    // The text must match the format exactly (same specifiers as ToString; "yy" reads 2 digits
    // and picks the century so that the year is at most 2049).
    static DateTime ParseExact(std::string_view text, std::string_view format,
                               DateTimeStyles styles = DateTimeStyles::None);
    static std::optional<DateTime> TryParseExact(std::string_view text, std::string_view format,
                                                 DateTimeStyles styles = DateTimeStyles::None);

private:
    [[noreturn]] static void ThrowBadTicks();

    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

inline constexpr DateTime DateTime::MinValue{0, DateTimeKind::Unspecified};
inline constexpr DateTime DateTime::MaxValue{DateTime::MaxTicks, DateTimeKind::Unspecified};
inline constexpr DateTime DateTime::UnixEpoch{DateTime::UnixEpochTicks, DateTimeKind::Utc};

// Local time of the process (TZ), through the C library. Both answer in seconds east of UTC.
// The offset in force at a UTC instant given in Unix seconds.
int64_t LocalUtcOffsetAtUtc(int64_t unixSeconds);
// The offset that turns a local wall-clock time (given as Unix seconds of that wall time read as
// if it were UTC) into UTC. A time that occurs twice (clocks set back) takes the standard-time
// offset; a time that never occurs (clocks set forward) takes the standard-time offset too.
int64_t LocalUtcOffsetAtLocal(int64_t localWallSeconds);

}  // namespace engine
