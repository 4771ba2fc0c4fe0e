/*
 * Turns calendar dates, clock times and text into a single count of 100-nanosecond ticks since
 * 0001-01-01, and back again. The calendar getters and the formatter split that count through one
 * routine, and constructors and parsers rebuild it through the matching inverse, so the two must
 * stay exact opposites. Text parsing runs in two stages: a reader fills a record of raw fields,
 * then one builder supplies defaults, checks ranges and settles the time zone. Formatting and
 * exact parsing walk the same pattern letters, so a change to a letter usually has to be made in
 * both. Local time comes from the system's zone data, asked afresh at each conversion.
 */
#include "engine/runtime/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// Entry m - 1 holds the days before month m and entry m the days up to its end, so a month's
// length is the difference of two neighbours. The thirteenth entry also stops the month search in
// SplitDate, because a day index within the year is always below it.
constexpr int kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// Indexed by (day number + 1) % 7, so Sunday has to stay first. The abbreviations share the same
// index.
constexpr std::string_view kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
constexpr std::string_view kDayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonthNames[12] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
constexpr std::string_view kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Two-digit years are read into the hundred years that ends here.
constexpr int kTwoDigitYearMax = 2049;
constexpr int64_t kMaxDays = 3'652'059;  // days from MinValue to MaxValue
// Seconds from 0001-01-01 to 1970-01-01: 719162 days of 86400 seconds, or 62135596800. Subtracting
// it turns a tick-based second count into Unix seconds.
constexpr int64_t kSecondsAtUnixEpoch = DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

constexpr const char* kBadDate = "Year, Month, and Day parameters describe an un-representable DateTime.";
constexpr const char* kBadTime = "Hour, Minute, and Second parameters describe an un-representable DateTime.";
constexpr const char* kBadArithmetic =
    "The added or subtracted value results in an un-representable DateTime.";

// Does no range check of its own. IsLeapYear is the checked form for callers outside.
bool IsLeap(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The order of the tests matters: DaysInMonth throws for a bad year or month, and the earlier
// tests keep such values from reaching it. An invalid date therefore gives false here and no
// exception.
bool ValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month);
}

// Counts whole days before the date, then scales to ticks. For 1970-01-01, y is 1969, so n =
// 718685 + 492 - 19 + 4 + 0 + 1 - 1 = 719162. For 0001-01-01 it is 0.
int64_t DateToTicks(int year, int month, int day) {
    if (!ValidDate(year, month, day)) throw std::out_of_range(kBadDate);
    const int* days = IsLeap(year) ? kDaysToMonth366 : kDaysToMonth365;
    // Leap days are counted for completed years. The current year's own leap day comes in through
    // the month table.
    int64_t y = year - 1;
    int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    return n * TimeSpan::TicksPerDay;
}

// Accepts 00:00:00 to 23:59:59, so a leap second written as 60 throws. The result is always less
// than one day, which lets callers add it to DateToTicks without spilling into the next date.
int64_t TimeToTicks(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw std::out_of_range(kBadTime);
    }
    return (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond;
}

// Month, day and dayOfYear all count from 1.
struct Ymd {
    int year;
    int month;
    int day;
    int dayOfYear;
};

// The inverse of DateToTicks for non-negative ticks. It peels off whole periods of 400, 100, 4 and
// 1 years, whose lengths are 146097, 36524, 1461 and 365 days, and looks up the month in what is
// left.
Ymd SplitDate(int64_t ticks) {
    int64_t n = ticks / TimeSpan::TicksPerDay;
    int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    // The last day of a 400-year period divides out to a fifth century, because that period has
    // one day more than four times 36524. For day 146096 the quotient is 4; held at 3, the later
    // steps arrive at 0400-12-31 instead of a day in year 401.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    // The same correction for the last day of a four-year group: day 1460 of the group divides to
    // 4, but it is day 366 of the fourth year.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    Ymd result{};
    result.year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    // Up to here n counts from 0 within the year; the fields count from 1.
    result.dayOfYear = static_cast<int>(n + 1);
    const int* days = IsLeap(result.year) ? kDaysToMonth366 : kDaysToMonth365;
    int month = 1;
    while (n >= days[month]) ++month;
    result.month = month;
    result.day = static_cast<int>(n - days[month - 1] + 1);
    return result;
}

// Rounds toward negative infinity, where plain division rounds toward zero: FloorDiv(-7, 2) is -4,
// not -3. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Unix seconds of the wall time held in ticks (whole seconds, rounded down).
int64_t WallSeconds(int64_t ticks) {
    return FloorDiv(ticks, TimeSpan::TicksPerSecond) - kSecondsAtUnixEpoch;
}

// Zone conversion near either end of the calendar stops at the first or last representable tick
// instead of throwing.
int64_t ClampTicks(int64_t ticks) {
    return std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks);
}

// Offsets are at most a day, so these sums stay far from the int64 limits.
int64_t LocalOffsetTicks(int64_t ticks, DateTimeKind kind) {
    // Unspecified times are treated like local ones here, so the 'z' specifiers print the system's
    // offset for them.
    if (kind == DateTimeKind::Utc) return 0;
    return LocalUtcOffsetAtLocal(WallSeconds(ticks)) * TimeSpan::TicksPerSecond;
}

// Offset is in seconds east of UTC, as tm_gmtoff gives it.
struct LocalInfo {
    int64_t offset;
    bool dst;
};

LocalInfo LocalAt(int64_t unixSeconds) {
    // localtime_r is not required to read the zone setting itself, so tzset makes a change of TZ
    // take effect on the next call.
    tzset();
    time_t t = static_cast<time_t>(unixSeconds);
    tm parts{};
    // A time the system cannot break down is handled as UTC without daylight saving, so callers
    // get no error to deal with. A negative tm_isdst, meaning unknown, also counts as no daylight
    // saving.
    if (localtime_r(&t, &parts) == nullptr) return {0, false};
    return {static_cast<int64_t>(parts.tm_gmtoff), parts.tm_isdst > 0};
}

// Marked noreturn, so a caller can use it as the end of a branch without returning a value after
// it.
[[noreturn]] void BadFormat() {
    throw FormatException(kInputStringNotInCorrectFormat);
}

// Length of the run of equal characters starting at pos: for "yyyy-MM" at 0 it is 4. The position
// must lie inside the format, and then the result is at least 1, which keeps the pattern loops
// moving.
int RepeatCount(std::string_view format, size_t pos) {
    size_t end = pos;
    while (end < format.size() && format[end] == format[pos]) ++end;
    return static_cast<int>(end - pos);
}

// Pads with zeros on the left but never cuts: 7 with two digits gives "07", 2021 with two gives
// "2021". A minus sign would be counted as a digit and end up behind the zeros, so values must not
// be negative.
void AppendDigits(std::string& out, int64_t value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Style 1 gives "+5", 2 gives "+05" and 3 gives "+05:30"; the first two drop the minutes. Seconds
// within the offset are dropped in every style.
void AppendOffset(std::string& out, int64_t offsetTicks, int style) {
    int64_t minutesTotal = offsetTicks / TimeSpan::TicksPerMinute;
    // The sign is written from the whole offset before it is split. Taken from the hours, it would
    // be lost for -30 minutes, which must print as "-00:30".
    out += minutesTotal < 0 ? '-' : '+';
    if (minutesTotal < 0) minutesTotal = -minutesTotal;
    AppendDigits(out, minutesTotal / 60, style == 1 ? 1 : 2);
    if (style >= 3) {
        out += ':';
        AppendDigits(out, minutesTotal % 60, 2);
    }
}

// Gives the custom pattern behind a one-letter format, or an empty view for an unknown letter,
// which callers turn into a FormatException. The views refer to string literals and stay valid
// after the return.
std::string_view ExpandStandard(char c) {
    switch (c) {
        case 'd':
            return "MM/dd/yyyy";
        case 'D':
            return "dddd, dd MMMM yyyy";
        case 'f':
            return "dddd, dd MMMM yyyy HH:mm";
        case 'F':
        // 'U' shares the text of 'F'. Its UTC meaning is added by the callers: ToString converts
        // the value first, and ExactPattern marks the fields as UTC.
        case 'U':
            return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g':
            return "MM/dd/yyyy HH:mm";
        case 'G':
            return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M':
            return "MMMM dd";
        case 'o':
        case 'O':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        // GMT here, like the Z of 'u' below, is quoted literal text. Formatting with these letters
        // does not convert the value to UTC.
        case 'r':
        case 'R':
            return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's':
            return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't':
            return "HH:mm";
        case 'T':
            return "HH:mm:ss";
        case 'u':
            return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'y':
        case 'Y':
            return "yyyy MMMM";
        default:
            return {};
    }
}

// Walks the pattern from left to right. Each case appends its text and sets count to the number of
// pattern characters it used, which the loop then skips. Characters that are not specifiers, ':'
// and '/' among them, are copied as they stand.
std::string FormatCustom(int64_t ticks, DateTimeKind kind, std::string_view format) {
    Ymd date = SplitDate(ticks);
    int hour = static_cast<int>(ticks / TimeSpan::TicksPerHour % 24);
    int64_t fraction = ticks % TimeSpan::TicksPerSecond;
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        int count = 1;
        switch (ch) {
            case 'g':
                count = RepeatCount(format, i);
                out += "A.D.";
                break;
            case 'h': {
                count = RepeatCount(format, i);
                int h12 = hour % 12;
                // Midnight and noon both leave 0 after the modulo and are shown as 12. A run
                // longer than two letters prints like two.
                AppendDigits(out, h12 == 0 ? 12 : h12, std::min(count, 2));
                break;
            }
            case 'H':
                count = RepeatCount(format, i);
                AppendDigits(out, hour, std::min(count, 2));
                break;
            case 'm':
                count = RepeatCount(format, i);
                AppendDigits(out, ticks / TimeSpan::TicksPerMinute % 60, std::min(count, 2));
                break;
            case 's':
                count = RepeatCount(format, i);
                AppendDigits(out, ticks / TimeSpan::TicksPerSecond % 60, std::min(count, 2));
                break;
            case 'f':
            case 'F': {
                count = RepeatCount(format, i);
                // A second has 10,000,000 ticks, so there are no more than seven decimals to show.
                if (count > 7) BadFormat();
                int64_t value = fraction;
                // Cuts to the requested decimals without rounding: 1234567 ticks under "fff"
                // become 123. Rounding could carry into the seconds, which may already have been
                // written.
                for (int k = count; k < 7; ++k) value /= 10;
                std::string digits;
                // Leading zeros carry meaning in a fraction: 50,000 ticks under "fff" give 5 and
                // must print as "005".
                AppendDigits(digits, value, count);
                if (ch == 'F') {
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                    // No fraction at all also drops the decimal point written just before it.
                    if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += digits;
                break;
            }
            case 't':
                count = RepeatCount(format, i);
                out += count == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
                break;
            case 'd': {
                count = RepeatCount(format, i);
                // Day 0 was a Monday and the name tables begin with Sunday, hence the added 1.
                int dow = static_cast<int>((ticks / TimeSpan::TicksPerDay + 1) % 7);
                if (count <= 2) {
                    AppendDigits(out, date.day, count);
                } else {
                    out += count == 3 ? kDayAbbreviations[dow] : kDayNames[dow];
                }
                break;
            }
            case 'M':
                count = RepeatCount(format, i);
                if (count <= 2) {
                    AppendDigits(out, date.month, count);
                } else {
                    out += count == 3 ? kMonthAbbreviations[date.month - 1] : kMonthNames[date.month - 1];
                }
                break;
            case 'y':
                count = RepeatCount(format, i);
                // Year 2005 gives "5" for y, "05" for yy and "2005" for yyyy. Longer runs pad
                // further with zeros.
                AppendDigits(out, count <= 2 ? date.year % 100 : date.year, count);
                break;
            case 'z':
                count = RepeatCount(format, i);
                AppendOffset(out, LocalOffsetTicks(ticks, kind), std::min(count, 3));
                break;
            case 'K':
                // K writes the zone according to the kind: Z for UTC, an offset such as +02:00 for
                // local, and nothing for unspecified. Reading that text back with RoundtripKind
                // can restore a UTC kind.
                if (kind == DateTimeKind::Utc) {
                    out += 'Z';
                } else if (kind == DateTimeKind::Local) {
                    AppendOffset(out, LocalOffsetTicks(ticks, kind), 3);
                }
                break;
            // Text up to the same quote character is copied literally, so one kind of quote can
            // stand inside the other. A backslash inside takes the next character as it is.
            case '\'':
            case '"': {
                size_t j = i + 1;
                bool closed = false;
                while (j < format.size()) {
                    if (format[j] == ch) {
                        closed = true;
                        break;
                    }
                    if (format[j] == '\\' && j + 1 < format.size()) ++j;
                    out += format[j++];
                }
                if (!closed) BadFormat();
                // Covers both quotes: for 'T' the closing quote is two places on, so count is 3.
                count = static_cast<int>(j - i + 1);
                break;
            }
            case '%':
                // "%d" lets one custom specifier stand alone.
                if (i + 1 >= format.size() || format[i + 1] == '%') BadFormat();
                break;
            case '\\':
                if (i + 1 >= format.size()) BadFormat();
                out += format[i + 1];
                count = 2;
                break;
            default:
                out += ch;
                break;
        }
        i += count;
    }
    return out;
}

// Parsing ------------------------------------------------------------------------------------

bool IsSpace(char c) {
    // The range from tab to carriage return covers the five ASCII control characters that count as
    // white space. No locale is consulted, here or in the digit and letter tests below.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

enum class Zone { None, Utc, Offset };

// What a reader found in the text, before any check that it makes sense. A value of -1 means not
// given, which Build must be able to tell from a written 0.
struct Fields {
    int year = -1, month = -1, day = -1;
    int hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;  // ticks
    bool hasTime = false;
    int ampm = -1;  // 0 AM, 1 PM
    int dayOfWeek = -1;
    // Utc and Offset are kept apart although both fix the instant, because RoundtripKind keeps the
    // UTC kind only for the former.
    Zone zone = Zone::None;
    int64_t offsetMinutes = 0;
};

// A reading position over text it does not own, so the text must outlive it. The matching methods
// move forward on success and stay put on failure, which lets a caller try one form after another.
// Copying a Cursor gives a cheap look-ahead.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    size_t Position() const { return pos_; }
    void Reset(size_t pos) { pos_ = pos; }
    void Skip(size_t n = 1) { pos_ += n; }
    bool Match(char c) {
        // Peek returns a NUL past the end, so without the AtEnd test a NUL in a format would match
        // there and push the position beyond the text.
        if (Peek() != c || AtEnd()) return false;
        ++pos_;
        return true;
    }
    bool SkipSpaces() {
        size_t start = pos_;
        while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
        return pos_ > start;
    }
    // Between minDigits and maxDigits digits.
    bool Digits(int minDigits, int maxDigits, int64_t& value, int* count = nullptr) {
        int n = 0;
        int64_t v = 0;
        while (n < maxDigits && !AtEnd() && IsDigit(text_[pos_])) {
            // No overflow check is made, so maxDigits has to stay small enough for the value to
            // fit.
            v = v * 10 + (text_[pos_] - '0');
            ++pos_;
            ++n;
        }
        if (n < minDigits) {
            // Gives back the digits already read, and leaves value and count untouched, so the
            // caller can try another form.
            pos_ -= n;
            return false;
        }
        value = v;
        if (count != nullptr) *count = n;
        return true;
    }
    // Takes the run of ASCII letters at the position, which may be empty. It moves past them even
    // when the word is of no use, so callers save the position first.
    std::string_view Word() {
        size_t start = pos_;
        while (!AtEnd() &&
               ((text_[pos_] >= 'a' && text_[pos_] <= 'z') || (text_[pos_] >= 'A' && text_[pos_] <= 'Z'))) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // One of the names, ignoring case; the longest that matches.
    int Name(const std::string_view* names, int size) {
        int best = -1;
        size_t bestLength = 0;
        for (int k = 0; k < size; ++k) {
            std::string_view name = names[k];
            if (name.size() > bestLength && pos_ + name.size() <= text_.size() &&
                EqualsIgnoreCase(text_.substr(pos_, name.size()), name)) {
                best = k;
                bestLength = name.size();
            }
        }
        if (best >= 0) pos_ += bestLength;
        return best;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Maps 0..99 onto 1950..2049: 49 gives 2049, while 50 first gives 2050 and is moved back to 1950.
int TwoDigitYear(int64_t value) {
    int year = static_cast<int>((kTwoDigitYearMax / 100) * 100 + value);
    return year > kTwoDigitYearMax ? year - 100 : year;
}

// Reads a sign, hours and optional minutes: "+05:30" gives 330 and "-0330" gives -210. The fields
// are set only on success, but the cursor is not moved back on failure, so callers have to give up
// then.
bool ParseOffset(Cursor& cur, Fields& f, bool colonRequired) {
    char sign = cur.Peek();
    if (sign != '+' && sign != '-') return false;
    cur.Skip();
    int64_t hours = 0, minutes = 0;
    if (!cur.Digits(1, 2, hours)) return false;
    if (cur.Match(':')) {
        if (!cur.Digits(2, 2, minutes)) return false;
    } else if (!colonRequired) {
        // Without a colon the minutes may be missing altogether, but a digit after the hours must
        // begin a full pair: "+05" and "+0530" pass, "+053" does not.
        if (IsDigit(cur.Peek()) && !cur.Digits(2, 2, minutes)) return false;
    } else {
        return false;
    }
    if (hours > 14 || minutes > 59) return false;
    f.zone = Zone::Offset;
    f.offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

// Reads h:mm with optional seconds, fraction and AM or PM. Only the shape is checked here; an hour
// such as 25 is passed on and refused by Build.
bool ParseTime(Cursor& cur, Fields& f) {
    int64_t hour = 0, minute = 0, second = 0;
    if (!cur.Digits(1, 2, hour) || !cur.Match(':') || !cur.Digits(1, 2, minute)) return false;
    if (cur.Match(':')) {
        if (!cur.Digits(1, 2, second)) return false;
        // A point counts as a fraction only when a digit follows. Otherwise it is left unread and
        // the whole text fails at the end check in ParseGeneral.
        if (cur.Peek() == '.' && IsDigit(cur.Peek(1))) {
            cur.Skip();
            int64_t fraction = 0;
            int digits = 0;
            cur.Digits(1, 7, fraction, &digits);
            while (IsDigit(cur.Peek())) cur.Skip();  // beyond the tick: dropped
            // Scales what was read to seven decimals: ".5" has one digit, so 5 is multiplied by
            // ten six times and becomes 5,000,000 ticks, half a second.
            for (int k = digits; k < 7; ++k) fraction *= 10;
            f.fraction = fraction;
        }
    }
    f.hour = static_cast<int>(hour);
    f.minute = static_cast<int>(minute);
    f.second = static_cast<int>(second);
    f.hasTime = true;
    // The word after the time may be a zone such as GMT instead of AM or PM. Going back leaves it
    // for ParseZone.
    size_t save = cur.Position();
    cur.SkipSpaces();
    std::string_view word = cur.Word();
    if (EqualsIgnoreCase(word, "AM")) {
        f.ampm = 0;
    } else if (EqualsIgnoreCase(word, "PM")) {
        f.ampm = 1;
    } else {
        cur.Reset(save);
    }
    return true;
}

// A missing zone is success and leaves Zone::None. An unknown word is put back, so that the end
// check in ParseGeneral refuses the text.
bool ParseZone(Cursor& cur, Fields& f) {
    size_t save = cur.Position();
    cur.SkipSpaces();
    if (cur.AtEnd()) {
        cur.Reset(save);
        return true;
    }
    if (cur.Peek() == '+' || cur.Peek() == '-') return ParseOffset(cur, f, false);
    std::string_view word = cur.Word();
    if (word == "Z" || word == "z" || EqualsIgnoreCase(word, "GMT") || EqualsIgnoreCase(word, "UTC")) {
        f.zone = Zone::Utc;
        // An offset may follow the name, as in "GMT+2". ParseOffset then replaces Utc with Offset.
        if (cur.Peek() == '+' || cur.Peek() == '-') {
            if (!ParseOffset(cur, f, false)) return false;
        }
        return true;
    }
    cur.Reset(save);
    return true;
}

// Chooses among three shapes by what comes first: a month name, a number followed by a separator,
// or a day followed by a month name. It checks no ranges; month 13 is refused later by Build.
bool ParseDate(Cursor& cur, Fields& f) {
    size_t start = cur.Position();
    int month = cur.Name(kMonthNames, 12);
    // Full names go first. With the abbreviation first, "February" would match "Feb" and leave
    // "ruary" in the way of the day.
    if (month < 0) month = cur.Name(kMonthAbbreviations, 12);
    int64_t a = 0, b = 0, c = 0;
    int aDigits = 0, cDigits = 0;
    if (month >= 0) {
        // "February 05, 2021" or "Feb 5 2021"
        cur.Match('.');
        cur.SkipSpaces();
        if (!cur.Digits(1, 2, b)) return false;
        bool comma = cur.Match(',');
        // The comma and the spaces are read in separate steps so that both are consumed when both
        // are present. Either one is enough: "Feb 5,2021" and "Feb 5 2021" are both read.
        bool spaces = cur.SkipSpaces();
        if ((!comma && !spaces) || !cur.Digits(1, 4, c, &cDigits)) return false;
        f.month = month + 1;
        f.day = static_cast<int>(b);
        f.year = cDigits <= 2 ? TwoDigitYear(c) : static_cast<int>(c);
        return true;
    }
    if (!cur.Digits(1, 4, a, &aDigits)) return false;
    char sep = cur.Peek();
    if (sep == '-' || sep == '/' || sep == '.') {
        cur.Skip();
        // The second separator must equal the first, so "2021-02/05" fails.
        if (!cur.Digits(1, 2, b) || !cur.Match(sep)) return false;
        // Three or four digits in front mean the year leads, as in 2021-02-05. With one or two the
        // order is month, day, year: 02/05/2021 is the fifth of February.
        if (aDigits >= 3) {
            if (!cur.Digits(1, 2, c)) return false;
            f.year = static_cast<int>(a);
            f.month = static_cast<int>(b);
            f.day = static_cast<int>(c);
        } else {
            if (!cur.Digits(1, 4, c, &cDigits)) return false;
            f.month = static_cast<int>(a);
            f.day = static_cast<int>(b);
            f.year = cDigits <= 2 ? TwoDigitYear(c) : static_cast<int>(c);
        }
        return true;
    }
    // "05 Feb 2021"
    if (aDigits > 2) return false;
    // The result is ignored on purpose of the form: "05Feb 2021" is read as well as "05 Feb 2021".
    // Before the year, spaces are required.
    cur.SkipSpaces();
    month = cur.Name(kMonthNames, 12);
    if (month < 0) month = cur.Name(kMonthAbbreviations, 12);
    if (month < 0) {
        cur.Reset(start);
        return false;
    }
    cur.Match('.');
    if (!cur.SkipSpaces() || !cur.Digits(1, 4, c, &cDigits)) return false;
    f.day = static_cast<int>(a);
    f.month = month + 1;
    f.year = cDigits <= 2 ? TwoDigitYear(c) : static_cast<int>(c);
    return true;
}

// Reads an optional weekday, then a time alone or a date with an optional time, then an optional
// zone. White space is allowed at both ends, and the text has to be used up completely.
bool ParseGeneral(std::string_view text, Fields& f) {
    Cursor cur(text);
    cur.SkipSpaces();
    size_t start = cur.Position();
    int dow = cur.Name(kDayNames, 7);
    if (dow < 0) dow = cur.Name(kDayAbbreviations, 7);
    if (dow >= 0) {
        f.dayOfWeek = dow;
        cur.Match(',');
        if (!cur.SkipSpaces()) return false;
        start = cur.Position();
    }
    // A time alone starts with digits and a colon.
    bool timeOnly = false;
    {
        int64_t ignored = 0;
        // The look-ahead runs on a copy, so cur has not moved when the text turns out to begin
        // with a date. After a weekday a date is required, so "Fri 10:00" is refused.
        Cursor probe = cur;
        timeOnly = dow < 0 && probe.Digits(1, 2, ignored) && probe.Peek() == ':';
    }
    if (timeOnly) {
        if (!ParseTime(cur, f)) return false;
    } else {
        cur.Reset(start);
        if (!ParseDate(cur, f)) return false;
        size_t afterDate = cur.Position();
        if (cur.Match('T') || cur.Match('t')) {
            if (!ParseTime(cur, f)) return false;
        } else if (cur.SkipSpaces() && IsDigit(cur.Peek())) {
            if (!ParseTime(cur, f)) return false;
        } else {
            cur.Reset(afterDate);
        }
    }
    if (!ParseZone(cur, f)) return false;
    cur.SkipSpaces();
    return cur.AtEnd();
}

// The reading counterpart of FormatCustom. Text that does not fit gives false, while a malformed
// pattern throws through BadFormat, though only once reading gets that far. No white space is
// skipped unless the pattern contains it.
bool ParseExactFields(std::string_view text, std::string_view format, Fields& f) {
    Cursor cur(text);
    size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        int count = 1;
        int64_t value = 0;
        switch (ch) {
            case 'y':
                count = RepeatCount(format, i);
                if (count <= 2) {
                    // One letter accepts one or two digits and two letters demand exactly two.
                    // Month, day, hour, minute and second follow the same rule.
                    if (!cur.Digits(count == 1 ? 1 : 2, 2, value)) return false;
                    f.year = TwoDigitYear(value);
                } else {
                    if (!cur.Digits(count, count, value)) return false;
                    f.year = static_cast<int>(value);
                }
                break;
            case 'M':
                count = RepeatCount(format, i);
                if (count <= 2) {
                    if (!cur.Digits(count == 1 ? 1 : 2, 2, value)) return false;
                    f.month = static_cast<int>(value);
                } else {
                    int month = cur.Name(count == 3 ? kMonthAbbreviations : kMonthNames, 12);
                    if (month < 0) return false;
                    f.month = month + 1;
                }
                break;
            case 'd':
                count = RepeatCount(format, i);
                if (count <= 2) {
                    if (!cur.Digits(count == 1 ? 1 : 2, 2, value)) return false;
                    f.day = static_cast<int>(value);
                } else {
                    int dow = cur.Name(count == 3 ? kDayAbbreviations : kDayNames, 7);
                    if (dow < 0) return false;
                    f.dayOfWeek = dow;
                }
                break;
            case 'h':
            case 'H':
            case 'm':
            case 's':
                count = RepeatCount(format, i);
                if (!cur.Digits(count == 1 ? 1 : 2, 2, value)) return false;
                if (ch == 'm') {
                    f.minute = static_cast<int>(value);
                } else if (ch == 's') {
                    f.second = static_cast<int>(value);
                } else {
                    // The 12-hour letter refuses 13 and above. Turning 12 AM into 0 waits for
                    // Build, since the AM/PM mark may come before or after the hour.
                    if (ch == 'h' && value > 12) return false;
                    f.hour = static_cast<int>(value);
                }
                f.hasTime = true;
                break;
            case 'f':
            case 'F': {
                count = RepeatCount(format, i);
                if (count > 7) return false;
                int digits = 0;
                // With 'f' the number of decimals must match exactly; with 'F' it is an upper
                // limit and may be zero.
                if (!cur.Digits(ch == 'f' ? count : 0, count, value, &digits)) return false;
                for (int k = digits; k < 7; ++k) value *= 10;
                f.fraction = value;
                break;
            }
            case 't': {
                count = RepeatCount(format, i);
                char c = Lower(cur.Peek());
                if (c != 'a' && c != 'p') return false;
                cur.Skip();
                if (count > 1 && !cur.Match('M') && !cur.Match('m')) return false;
                f.ampm = c == 'a' ? 0 : 1;
                break;
            }
            case 'z':
                count = RepeatCount(format, i);
                if (count >= 3) {
                    if (!ParseOffset(cur, f, false)) return false;
                } else {
                    char sign = cur.Peek();
                    if (sign != '+' && sign != '-') return false;
                    cur.Skip();
                    if (!cur.Digits(count == 1 ? 1 : 2, 2, value) || value > 14) return false;
                    f.zone = Zone::Offset;
                    // One or two letters read whole hours only, so "-5" becomes -300 minutes.
                    f.offsetMinutes = (sign == '-' ? -60 : 60) * value;
                }
                break;
            case 'K':
                // K may match nothing at all, which leaves the zone open for the style flags in
                // Build. It takes an uppercase Z, and an offset must have its colon.
                if (cur.Match('Z')) {
                    f.zone = Zone::Utc;
                } else if (cur.Peek() == '+' || cur.Peek() == '-') {
                    if (!ParseOffset(cur, f, true)) return false;
                }
                break;
            case 'g':
                count = RepeatCount(format, i);
                if (!cur.Match('A') || !cur.Match('.') || !cur.Match('D') || !cur.Match('.')) return false;
                break;
            case '.':
                if (!cur.Match('.')) {
                    // A point before F digits may be left out along with them.
                    if (i + 1 < format.size() && format[i + 1] == 'F') {
                        // For "ss.FFF" with text that ends after the seconds, count becomes 4 and
                        // steps over the point and the three letters together. The fraction keeps
                        // its default of 0.
                        count = 1 + RepeatCount(format, i + 1);
                        break;
                    }
                    return false;
                }
                break;
            case '\'':
            case '"': {
                size_t j = i + 1;
                bool closed = false;
                while (j < format.size()) {
                    if (format[j] == ch) {
                        closed = true;
                        break;
                    }
                    if (format[j] == '\\' && j + 1 < format.size()) ++j;
                    if (!cur.Match(format[j])) return false;
                    ++j;
                }
                if (!closed) BadFormat();
                count = static_cast<int>(j - i + 1);
                break;
            }
            case '%':
                if (i + 1 >= format.size() || format[i + 1] == '%') BadFormat();
                break;
            case '\\':
                if (i + 1 >= format.size()) BadFormat();
                if (!cur.Match(format[i + 1])) return false;
                count = 2;
                break;
            default:
                if (!cur.Match(ch)) return false;
                break;
        }
        i += count;
    }
    return cur.AtEnd();
}

// Builds the value from parsed fields; false when they do not describe a valid time.
bool Build(const Fields& f, DateTimeStyles styles, DateTime& result) {
    int year = f.year, month = f.month, day = f.day;
    // With no date at all, as for "10:30", today's local date is used. If just some parts are
    // missing, the year falls back to the current one and month and day to 1.
    if (year < 0 && month < 0 && day < 0) {
        DateTime today = DateTime::Now();
        year = today.Year();
        month = today.Month();
        day = today.Day();
    } else {
        if (year < 0) year = DateTime::Now().Year();
        if (month < 0) month = 1;
        if (day < 0) day = 1;
    }
    // Must come before DateToTicks, which throws on a bad date where a parser has to report false.
    // The time check further down does the same for TimeToTicks.
    if (!ValidDate(year, month, day)) return false;
    int hour = f.hour;
    if (f.ampm >= 0) {
        if (hour > 12) return false;
        // 12 AM is midnight and becomes 0, 12 PM stays 12, and 3 PM becomes 15.
        if (f.ampm == 0 && hour == 12) hour = 0;
        if (f.ampm == 1 && hour < 12) hour += 12;
    }
    if (hour > 23 || f.minute > 59 || f.second > 59) return false;
    int64_t ticks = DateToTicks(year, month, day) + TimeToTicks(hour, f.minute, f.second) + f.fraction;
    // A weekday in the text must agree with the date: "Mon, 05 Feb 2021" is refused, since that
    // day was a Friday.
    if (f.dayOfWeek >= 0 && (ticks / TimeSpan::TicksPerDay + 1) % 7 != f.dayOfWeek) return false;

    bool adjust = HasStyle(styles, DateTimeStyles::AdjustToUniversal);
    if (f.zone == Zone::None) {
        // Text without a zone gets its kind from the styles. AssumeLocal wins if both assumptions
        // are set, and with neither the kind stays unspecified and no conversion takes place, even
        // under AdjustToUniversal.
        if (HasStyle(styles, DateTimeStyles::AssumeLocal)) {
            DateTime local(ticks, DateTimeKind::Local);
            result = adjust ? local.ToUniversalTime() : local;
        } else if (HasStyle(styles, DateTimeStyles::AssumeUniversal)) {
            DateTime utc(ticks, DateTimeKind::Utc);
            result = adjust ? utc : utc.ToLocalTime();
        } else {
            result = DateTime(ticks, DateTimeKind::Unspecified);
        }
        return true;
    }
    // The offset is what local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 is 10:00
    // UTC. Near the ends of the calendar this can leave the valid range, which makes the text
    // invalid.
    int64_t utcTicks = ticks - f.offsetMinutes * TimeSpan::TicksPerMinute;
    if (utcTicks < 0 || utcTicks > DateTime::MaxTicks) return false;
    DateTime utc(utcTicks, DateTimeKind::Utc);
    // The result is local unless UTC was asked for or the text itself was marked as UTC.
    // RoundtripKind does not keep a numeric offset.
    if (adjust || (HasStyle(styles, DateTimeStyles::RoundtripKind) && f.zone == Zone::Utc)) {
        result = utc;
    } else {
        result = utc.ToLocalTime();
    }
    return true;
}

// A single character is a standard format and anything longer is a custom pattern, so a lone
// custom letter has to be written as "%d". It may also set the zone, so the same Fields must go on
// to ParseExactFields and Build.
std::string_view ExactPattern(std::string_view format, Fields& f) {
    if (format.size() != 1) return format;
    std::string_view pattern = ExpandStandard(format[0]);
    if (pattern.empty()) BadFormat();
    if (format[0] == 'u' || format[0] == 'U') f.zone = Zone::Utc;
    return pattern;
}

// Returns the exception instead of throwing it, so the throw stays visible in the callers. The
// text is copied into the message.
FormatException BadDateText(std::string_view text) {
    return FormatException("String '" + std::string(text) + "' was not recognized as a valid DateTime.");
}

}  // namespace

int64_t LocalUtcOffsetAtUtc(int64_t unixSeconds) {
    return LocalAt(unixSeconds).offset;
}

// The argument is a wall-clock reading counted as if it were UTC, not a true instant. That makes
// the answer ambiguous when clocks are set back and empty when they are set forward; standard time
// is chosen in both cases.
int64_t LocalUtcOffsetAtLocal(int64_t localWallSeconds) {
    // Offsets lie within 14 hours of UTC, so the instants that can show this wall time lie
    // within that window; the offsets in force at its two ends are the candidates.
    constexpr int64_t kWindow = 14 * 3600;
    LocalInfo before = LocalAt(localWallSeconds - kWindow);
    LocalInfo after = LocalAt(localWallSeconds + kWindow);
    // A candidate holds if the instant it leads to really has that offset. Where clocks move from
    // -5 to -4 at 02:00, a reading of 02:30 tried with -5 is 07:30 UTC, where -4 already applies,
    // and tried with -4 is 06:30 UTC, where -5 still applies, so neither holds.
    bool beforeValid = LocalAt(localWallSeconds - before.offset).offset == before.offset;
    bool afterValid = LocalAt(localWallSeconds - after.offset).offset == after.offset;
    if (beforeValid && afterValid && before.offset != after.offset) {
        return before.dst ? after.offset : before.offset;  // occurs twice: standard time
    }
    if (beforeValid) return before.offset;
    if (afterValid) return after.offset;
    return before.dst ? after.offset : before.offset;  // never occurs: standard time
}

void DateTime::ThrowBadTicks() {
    throw std::out_of_range("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : ticks_(DateToTicks(year, month, day) + TimeToTicks(hour, minute, second)), kind_(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, kind) {
    if (millisecond < 0 || millisecond > 999) {
        throw std::out_of_range("Valid values are between 0 and 999, inclusive.");
    }
    // The delegated constructor has checked the rest, and 999 milliseconds stay within the second,
    // so the sum cannot pass the largest tick value.
    ticks_ += millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::UtcNow() {
    auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // One tick is 100 nanoseconds, so the remainder of the division is dropped.
    return DateTime(UnixEpochTicks + since.count() / 100, DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::Today() {
    return Now().Date();
}

bool DateTime::IsLeapYear(int year) {
    if (year < 1 || year > 9999) throw std::out_of_range("Year must be between 1 and 9999.");
    return IsLeap(year);
}

int DateTime::DaysInMonth(int year, int month) {
    // The month is checked first, so when both arguments are bad the month is the one reported.
    if (month < 1 || month > 12) throw std::out_of_range("Month must be between one and twelve.");
    const int* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    constexpr int64_t kMin = -kSecondsAtUnixEpoch;
    constexpr int64_t kMax = MaxTicks / TimeSpan::TicksPerSecond - kSecondsAtUnixEpoch;
    // Checked before the multiplication, which could otherwise overflow. The lowest value lands on
    // tick 0 and the highest on 9999-12-31 23:59:59.
    if (seconds < kMin || seconds > kMax) {
        throw std::out_of_range("Valid values are between -62135596800 and 253402300799, inclusive.");
    }
    return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    constexpr int64_t kMin = -kSecondsAtUnixEpoch * 1000;
    constexpr int64_t kMax = MaxTicks / TimeSpan::TicksPerMillisecond - kSecondsAtUnixEpoch * 1000;
    if (milliseconds < kMin || milliseconds > kMax) {
        throw std::out_of_range("Valid values are between -62135596800000 and 253402300799999, inclusive.");
    }
    return DateTime(UnixEpochTicks + milliseconds * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

int64_t DateTime::ToUnixSeconds() const {
    return (ticks_ - UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

int64_t DateTime::ToUnixMilliseconds() const {
    return (ticks_ - UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

// This getter and the three after it each repeat the full split. Where several parts are needed,
// as in AddMonths, one SplitDate call is cheaper.
int DateTime::Year() const {
    return SplitDate(ticks_).year;
}
int DateTime::Month() const {
    return SplitDate(ticks_).month;
}
int DateTime::Day() const {
    return SplitDate(ticks_).day;
}
int DateTime::DayOfYear() const {
    return SplitDate(ticks_).dayOfYear;
}

engine::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<engine::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::AddTicks(int64_t value) const {
    // The limits are compared with value alone, because forming ticks_ + value first could
    // overflow. Since ticks_ lies between 0 and MaxTicks, neither bound can overflow itself.
    if (value > MaxTicks - ticks_ || value < -ticks_) throw std::out_of_range(kBadArithmetic);
    return DateTime(ticks_ + value, kind_);
}

DateTime DateTime::Subtract(TimeSpan value) const {
    int64_t v = value.Ticks();
    // Not written as AddTicks of the negated value, because the smallest int64 cannot be negated.
    if (v > ticks_ || v < ticks_ - MaxTicks) throw std::out_of_range(kBadArithmetic);
    return DateTime(ticks_ - v, kind_);
}

namespace {
// Shared by the methods that add a fractional number of units. The limit is the length of the
// whole calendar in that unit, which keeps the product below the int64 maximum. AddTicks then
// decides whether the sum is representable.
DateTime AddUnits(const DateTime& time, double value, int64_t maxUnits, int64_t ticksPerUnit) {
    // NaN needs its own test, since comparing it with the limit is false and would let it through
    // to the integer cast.
    if (std::isnan(value) || std::fabs(value) > static_cast<double>(maxUnits)) {
        throw std::out_of_range(kBadArithmetic);
    }
    // Whole units are multiplied as integers to stay exact, and only the fraction goes through
    // floating point, cut to a whole tick. For 1.5 days that is 864,000,000,000 + 432,000,000,000
    // ticks; for -1.5 both parts are negative.
    double integral = std::trunc(value);
    double fractional = value - integral;
    int64_t ticks = static_cast<int64_t>(integral) * ticksPerUnit +
                    static_cast<int64_t>(fractional * static_cast<double>(ticksPerUnit));
    return time.AddTicks(ticks);
}
}  // namespace

DateTime DateTime::AddMilliseconds(double value) const {
    return AddUnits(*this, value, kMaxDays * 86'400'000, TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::AddSeconds(double value) const {
    return AddUnits(*this, value, kMaxDays * 86'400, TimeSpan::TicksPerSecond);
}
DateTime DateTime::AddMinutes(double value) const {
    return AddUnits(*this, value, kMaxDays * 1'440, TimeSpan::TicksPerMinute);
}
DateTime DateTime::AddHours(double value) const {
    return AddUnits(*this, value, kMaxDays * 24, TimeSpan::TicksPerHour);
}
DateTime DateTime::AddDays(double value) const {
    return AddUnits(*this, value, kMaxDays, TimeSpan::TicksPerDay);
}

// Works on a month index counted from 0 and keeps the time of day and the kind. If the target
// month is too short, the day moves back to its last one: 31 January plus one month is 28 or 29
// February.
DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000)
        throw std::out_of_range("Months value must be between +/-120000.");
    Ymd date = SplitDate(ticks_);
    int index = date.month - 1 + months;
    int year = date.year;
    int month;
    if (index >= 0) {
        month = index % 12 + 1;
        year += index / 12;
    } else {
        // Division rounds toward zero, so negative indexes need shifted formulas. March minus 5
        // gives index -3: month is 12 + (-2) = 10 and the year changes by -14 / 12 = -1, which is
        // October of the year before.
        month = 12 + (index + 1) % 12;
        year += (index - 11) / 12;
    }
    // Must precede DaysInMonth, which would throw its own message about the year.
    if (year < 1 || year > 9999) throw std::out_of_range(kBadArithmetic);
    int day = std::min(date.day, DaysInMonth(year, month));
    return DateTime(DateToTicks(year, month, day) + ticks_ % TimeSpan::TicksPerDay, kind_);
}

DateTime DateTime::AddYears(int years) const {
    if (years < -10000 || years > 10000) throw std::out_of_range("Years value must be between +/-10000.");
    Ymd date = SplitDate(ticks_);
    int year = date.year + years;
    if (year < 1 || year > 9999) throw std::out_of_range(kBadArithmetic);
    // The 29th of February becomes the 28th when the target year is not a leap year.
    int day = std::min(date.day, DaysInMonth(year, date.month));
    return DateTime(DateToTicks(year, date.month, day) + ticks_ % TimeSpan::TicksPerDay, kind_);
}

// An unspecified kind is taken as UTC here, while ToUniversalTime takes it as local. Calling both
// in turn on such a value therefore does not cancel out.
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    int64_t offset = LocalUtcOffsetAtUtc(WallSeconds(ticks_)) * TimeSpan::TicksPerSecond;
    return DateTime(ClampTicks(ticks_ + offset), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // The offset must be looked up by wall time, since the instant is not known yet. In the hour
    // that occurs twice, the standard-time reading is used.
    int64_t offset = LocalUtcOffsetAtLocal(WallSeconds(ticks_)) * TimeSpan::TicksPerSecond;
    return DateTime(ClampTicks(ticks_ - offset), DateTimeKind::Utc);
}

std::string DateTime::ToString() const {
    return FormatCustom(ticks_, kind_, "MM/dd/yyyy HH:mm:ss");
}

std::string DateTime::ToString(std::string_view format) const {
    if (format.empty()) return ToString();
    if (format.size() == 1) {
        std::string_view pattern = ExpandStandard(format[0]);
        if (pattern.empty()) BadFormat();
        // 'U' alone converts to UTC before formatting. The other standard letters print the stored
        // ticks as they are.
        if (format[0] == 'U') {
            DateTime utc = ToUniversalTime();
            return FormatCustom(utc.ticks_, utc.kind_, pattern);
        }
        return FormatCustom(ticks_, kind_, pattern);
    }
    return FormatCustom(ticks_, kind_, format);
}

// Gives nothing both for text of the wrong shape and for fields that name no real date or time.
// Parse adds the exception on top.
std::optional<DateTime> DateTime::TryParse(std::string_view text, DateTimeStyles styles) {
    Fields fields;
    DateTime result;
    if (!ParseGeneral(text, fields) || !Build(fields, styles, result)) return std::nullopt;
    return result;
}

DateTime DateTime::Parse(std::string_view text, DateTimeStyles styles) {
    std::optional<DateTime> result = TryParse(text, styles);
    if (!result) throw BadDateText(text);
    return *result;
}

std::optional<DateTime> DateTime::TryParseExact(std::string_view text, std::string_view format,
                                                DateTimeStyles styles) {
    if (format.empty()) return std::nullopt;
    Fields fields;
    DateTime result;
    std::string_view pattern;
    // Malformed patterns are reported by exception from both calls below. The catch turns them
    // into an empty result, so here a bad format looks the same as text that does not match.
    try {
        pattern = ExactPattern(format, fields);
        if (!ParseExactFields(text, pattern, fields)) return std::nullopt;
    } catch (const FormatException&) {
        return std::nullopt;
    }
    if (!Build(fields, styles, result)) return std::nullopt;
    return result;
}

DateTime DateTime::ParseExact(std::string_view text, std::string_view format, DateTimeStyles styles) {
    if (format.empty()) throw FormatException("Format specifier was invalid.");
    Fields fields;
    std::string_view pattern = ExactPattern(format, fields);  // a bad format throws here
    DateTime result;
    // Text that does not fit and fields that describe no valid time raise the same message, which
    // quotes the text. A fault in the pattern found while reading passes through with its own
    // message.
    if (!ParseExactFields(text, pattern, fields) || !Build(fields, styles, result)) throw BadDateText(text);
    return result;
}

}  // namespace engine
