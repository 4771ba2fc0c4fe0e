/*
 * Creates, combines, prints and parses time spans held as one signed 64-bit tick count. Values
 * that start as doubles pass through one range-checked conversion, while integer arithmetic checks
 * for overflow before a span is made. Printing first splits the count into a sign and unsigned
 * parts, then follows a one-letter standard format or a custom pattern. Parsing reports its
 * outcome as an error code, which the two public entry points turn into an exception or an empty
 * optional.
 */
#include "engine/runtime/TimeSpan.h"

#include <cmath>
#include <stdexcept>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// 2^63 is exact as a double, whereas INT64_MAX is not and rounds up to this same value, so range
// tests compare against it.
constexpr double kTwoPow63 = 9223372036854775808.0;

// Drops any fraction of a tick toward zero. NaN and infinities end up as overflow errors; exactly
// -2^63 is accepted because it fits in int64_t.
TimeSpan FromDoubleTicks(double ticks) {
    if (std::isnan(ticks) || ticks > kTwoPow63 || ticks < -kTwoPow63)
        throw std::overflow_error(kTimeSpanTooLong);
    // 2^63 is one more than int64_t can hold, so casting it would be undefined. Converting
    // INT64_MAX ticks to double gives this value, so it maps to the maximum instead of failing.
    if (ticks == kTwoPow63) return TimeSpan::MaxValue;
    return TimeSpan(static_cast<int64_t>(ticks));
}

// NaN is caught here so that it is reported as a bad argument rather than as overflow.
TimeSpan Interval(double value, double ticksPerUnit) {
    if (std::isnan(value))
        throw std::invalid_argument("TimeSpan does not accept floating point Not-a-Number values.");
    return FromDoubleTicks(value * ticksPerUnit);
}

// Pads with zeros but does not truncate: 7 with minDigits 2 gives "07", and 123 gives "123".
// Values must not be negative, since a minus sign would count as a digit and land after the
// padding.
void AppendPadded(std::string& out, int64_t value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Length of the run of equal characters starting at pos, 2 for "hh" in "hh\:mm". For a pos inside
// the format it is at least 1, so the caller's loop moves forward.
int RepeatCount(std::string_view format, size_t pos) {
    size_t end = pos;
    while (end < format.size() && format[end] == format[pos]) ++end;
    return static_cast<int>(end - pos);
}

[[noreturn]] void BadFormat() {
    throw FormatException(kInputStringNotInCorrectFormat);
}

// Magnitude parts of a span; the magnitude of MinValue fits in an unsigned 64-bit integer.
struct Parts {
    // The sign is kept here alone; the other fields describe the magnitude.
    bool negative;
    uint64_t days;
    int hours, minutes, seconds;
    int64_t fraction;  // ticks within the second
};

Parts Split(int64_t ticks) {
    bool negative = ticks < 0;
    // Negating INT64_MIN as a signed value would overflow. In unsigned arithmetic 0 - 2^63 wraps
    // to 2^63, the right magnitude.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    Parts parts{};
    parts.negative = negative;
    parts.days = magnitude / TimeSpan::TicksPerDay;
    // With whole days removed, hours need no modulo, but minutes and seconds must shed the larger
    // units: 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds.
    uint64_t rest = magnitude % TimeSpan::TicksPerDay;
    parts.hours = static_cast<int>(rest / TimeSpan::TicksPerHour);
    parts.minutes = static_cast<int>(rest / TimeSpan::TicksPerMinute % 60);
    parts.seconds = static_cast<int>(rest / TimeSpan::TicksPerSecond % 60);
    parts.fraction = static_cast<int64_t>(rest % TimeSpan::TicksPerSecond);
    return parts;
}

// The sign is not written, so a negative span prints like its positive counterpart. Each pass
// handles one specifier run or literal and sets count to the number of format characters it used.
std::string FormatCustom(int64_t ticks, std::string_view format) {
    Parts parts = Split(ticks);
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char ch = format[i];
        int count = 1;
        switch (ch) {
            case 'h':
            case 'm':
            case 's': {
                count = RepeatCount(format, i);
                if (count > 2) BadFormat();
                int value = ch == 'h' ? parts.hours : ch == 'm' ? parts.minutes : parts.seconds;
                AppendPadded(out, value, count);
                break;
            }
            case 'd': {
                count = RepeatCount(format, i);
                if (count > 8) BadFormat();
                std::string digits = std::to_string(parts.days);
                if (static_cast<int>(digits.size()) < count) out.append(count - digits.size(), '0');
                out += digits;
                break;
            }
            case 'f':
            case 'F': {
                count = RepeatCount(format, i);
                if (count > 7) BadFormat();
                int64_t value = parts.fraction;
                // Cuts digits off instead of rounding: a fraction of 1234567 under "fff" is
                // divided four times and leaves 123.
                for (int k = count; k < 7; ++k) value /= 10;
                std::string digits = std::to_string(value);
                // Restores leading zeros lost in the number: 0050000 under "fff" becomes 5, then
                // "005".
                digits.insert(0, count - digits.size(), '0');
                // 'F' drops trailing zeros, so half a second under "FFF" prints "5" and a zero
                // fraction prints nothing. A separator literal written before it stays.
                if (ch == 'F') {
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                }
                out += digits;
                break;
            }
            case '\'':
            case '"': {
                // Only the same kind of quote closes the literal, and a backslash inside it is
                // ordinary text.
                size_t end = format.find(ch, i + 1);
                if (end == std::string_view::npos) BadFormat();
                out.append(format.substr(i + 1, end - i - 1));
                count = static_cast<int>(end - i + 1);
                break;
            }
            case '\\':
                if (i + 1 >= format.size()) BadFormat();
                out += format[i + 1];
                count = 2;
                break;
            case '%':
                // "%h" lets a single custom specifier stand alone.
                if (i + 1 >= format.size() || format[i + 1] == '%') BadFormat();
                // count stays 1, so only the '%' is consumed and the next pass formats the
                // specifier after it.
                break;
            default:
                // Separators must be quoted or escaped: "hh:mm" throws at the colon, while
                // "hh\:mm" is accepted.
                BadFormat();
        }
        i += count;
    }
    return out;
}

// Parsing ------------------------------------------------------------------------------------

enum class ParseError { None, Format, Overflow };

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Number {
    uint64_t value = 0;
    // Digits are counted because leading zeros matter in a fraction: ".5" and ".05" both have the
    // value 5.
    int digits = 0;
};

// Writes result only on success and reports failures by return value. It first reads up to five
// numbers with their separators, then picks their meaning from the separator sequence.
ParseError ParseTicks(std::string_view text, int64_t& result) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    std::string_view s = text.substr(begin, end - begin);
    bool negative = false;
    size_t pos = 0;
    if (pos < s.size() && s[pos] == '-') {
        negative = true;
        ++pos;
    }
    // Numbers and the separator that follows each of them.
    Number numbers[5];
    char separators[5] = {};
    int count = 0;
    while (true) {
        // Reached with 5 only when a separator followed the fifth number.
        if (count == 5) return ParseError::Format;
        Number& n = numbers[count];
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Tested before each digit is added: a value of at most 100,000,000,000 can take
            // another digit without wrapping. Overflow is returned at once, even if the rest of
            // the text is malformed.
            if (n.value > 100'000'000'000ULL) return ParseError::Overflow;
            n.value = n.value * 10 + static_cast<uint64_t>(s[pos] - '0');
            ++pos;
        }
        n.digits = static_cast<int>(pos - start);
        // Rejects empty text, a lone "-", a leading '+', and a missing number as in "1:" or
        // "1::2".
        if (n.digits == 0) return ParseError::Format;
        ++count;
        if (pos == s.size()) break;
        if (s[pos] != ':' && s[pos] != '.') return ParseError::Format;
        separators[count - 1] = s[pos++];
    }

    // The separators decide which numbers are days, hours, minutes, seconds and fraction.
    struct Shape {
        std::string_view separators;
        int days, hours, minutes, seconds, fraction;  // index of each number, -1 when absent
    };
    // A lone number means days, so "5" is five days, while "5:30" is hours and minutes. Days may
    // be followed by '.' or, when all four numbers are present, by ':'; "1.02:03" matches ".:" and
    // gives 1 day, 2 hours, 3 minutes.
    static constexpr Shape kShapes[] = {
        {"", 0, -1, -1, -1, -1}, {":", -1, 0, 1, -1, -1}, {"::", -1, 0, 1, 2, -1},
        {"::.", -1, 0, 1, 2, 3}, {".:", 0, 1, 2, -1, -1}, {".::", 0, 1, 2, 3, -1},
        {".::.", 0, 1, 2, 3, 4}, {":::", 0, 1, 2, 3, -1}, {":::.", 0, 1, 2, 3, 4},
    };
    // The last number has no separator after it, hence count - 1.
    std::string_view pattern(separators, static_cast<size_t>(count - 1));
    const Shape* shape = nullptr;
    for (const Shape& candidate : kShapes) {
        if (candidate.separators == pattern) shape = &candidate;
    }
    if (shape == nullptr) return ParseError::Format;
    auto value = [&](int index) { return index < 0 ? 0 : numbers[index].value; };
    uint64_t days = value(shape->days), hours = value(shape->hours), minutes = value(shape->minutes),
             seconds = value(shape->seconds), fraction = value(shape->fraction);
    int fractionDigits = shape->fraction < 0 ? 0 : numbers[shape->fraction].digits;
    // Parts do not carry into larger units: "24:00" is an overflow, not one day. A value at the
    // day limit can still go over the range through its hours, which the magnitude tests below
    // catch.
    if (hours > 23 || minutes > 59 || seconds > 59 || fractionDigits > 7 || days > 10'675'199) {
        return ParseError::Overflow;
    }
    // Scales the fraction to seven digits: "5" becomes 5000000 and "05" becomes 500000.
    for (int k = fractionDigits; k < 7; ++k) fraction *= 10;
    // Every part is bounded, so the sum fits in an unsigned 64-bit integer.
    uint64_t magnitude = days * TimeSpan::TicksPerDay + hours * TimeSpan::TicksPerHour +
                         minutes * TimeSpan::TicksPerMinute + seconds * TimeSpan::TicksPerSecond + fraction;
    if (negative) {
        // The negative side reaches one tick further, so the text of the minimum value can be read
        // back.
        if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return ParseError::Overflow;
        result = static_cast<int64_t>(0 - magnitude);
    } else {
        if (magnitude > static_cast<uint64_t>(INT64_MAX)) return ParseError::Overflow;
        result = static_cast<int64_t>(magnitude);
    }
    return ParseError::None;
}

}  // namespace

TimeSpan::TimeSpan(int hours, int minutes, int seconds) {
    // Widening before multiplying keeps the int arguments from overflowing. Parts may exceed their
    // usual range or be negative: (1, -30, 0) is 30 minutes.
    int64_t total = static_cast<int64_t>(hours) * 3600 + static_cast<int64_t>(minutes) * 60 + seconds;
    // Comparing with the divided limits keeps the multiplication below from overflowing.
    if (total > INT64_MAX / TicksPerSecond || total < INT64_MIN / TicksPerSecond) {
        throw std::out_of_range(kTimeSpanTooLong);
    }
    ticks_ = total * TicksPerSecond;
}

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    // Summed in milliseconds, the finest unit given; even extreme int arguments reach only about
    // 1.9e17, well inside int64_t.
    int64_t totalMs = (static_cast<int64_t>(days) * 86400 + static_cast<int64_t>(hours) * 3600 +
                       static_cast<int64_t>(minutes) * 60 + seconds) *
                          1000 +
                      milliseconds;
    if (totalMs > INT64_MAX / TicksPerMillisecond || totalMs < INT64_MIN / TicksPerMillisecond) {
        throw std::out_of_range(kTimeSpanTooLong);
    }
    ticks_ = totalMs * TicksPerMillisecond;
}

TimeSpan TimeSpan::FromDays(double value) {
    return Interval(value, TicksPerDay);
}
TimeSpan TimeSpan::FromHours(double value) {
    return Interval(value, TicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double value) {
    return Interval(value, TicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double value) {
    return Interval(value, TicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return Interval(value, TicksPerMillisecond);
}

// Near both ends the result is held to a whole number of milliseconds, so passing it back to
// FromMilliseconds stays in range.
double TimeSpan::TotalMilliseconds() const {
    double value = static_cast<double>(ticks_) / TicksPerMillisecond;
    constexpr double kMax = static_cast<double>(INT64_MAX / TicksPerMillisecond);
    constexpr double kMin = static_cast<double>(INT64_MIN / TicksPerMillisecond);
    if (value > kMax) return kMax;
    if (value < kMin) return kMin;
    return value;
}

TimeSpan TimeSpan::Add(TimeSpan other) const {
    int64_t result;
    // The builtin reports whether the exact sum fits, without performing an undefined signed
    // overflow.
    if (__builtin_add_overflow(ticks_, other.ticks_, &result)) throw std::overflow_error(kTimeSpanTooLong);
    return TimeSpan(result);
}

TimeSpan TimeSpan::Subtract(TimeSpan other) const {
    int64_t result;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &result)) throw std::overflow_error(kTimeSpanTooLong);
    return TimeSpan(result);
}

TimeSpan TimeSpan::Negate() const {
    // The minimum has no positive counterpart in 64 bits.
    if (ticks_ == INT64_MIN) {
        throw std::overflow_error("Negating the minimum value of a twos complement number is invalid.");
    }
    return TimeSpan(-ticks_);
}

TimeSpan TimeSpan::Duration() const {
    if (ticks_ == INT64_MIN) {
        throw std::overflow_error(
            "The duration cannot be returned for TimeSpan.MinValue because the absolute value of "
            "TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
    }
    return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_);
}

// Rounds to the nearest tick, unlike the From functions, which truncate. Counts beyond 2^53 can
// lose low digits when converted to double. Zero ticks times infinity is NaN and ends as an
// overflow error.
TimeSpan TimeSpan::Multiply(double factor) const {
    if (std::isnan(factor))
        throw std::invalid_argument("TimeSpan does not accept floating point Not-a-Number values.");
    return FromDoubleTicks(std::nearbyint(static_cast<double>(ticks_) * factor));
}

// Dividing by zero gives infinity, or NaN for a zero span, and both end as overflow errors.
TimeSpan TimeSpan::Divide(double divisor) const {
    if (std::isnan(divisor)) {
        throw std::invalid_argument("TimeSpan does not accept floating point Not-a-Number values.");
    }
    return FromDoubleTicks(std::nearbyint(static_cast<double>(ticks_) / divisor));
}

std::string TimeSpan::ToString() const {
    return ToString("c");
}

// Empty means "c", one character selects a standard format, and anything longer is a custom
// pattern. A single custom specifier therefore needs a '%' in front.
std::string TimeSpan::ToString(std::string_view format) const {
    if (format.empty()) format = "c";
    if (format.size() == 1) {
        Parts p = Split(ticks_);
        std::string out = p.negative ? "-" : "";
        switch (format[0]) {
            case 'c':
            case 't':
            case 'T':
                // Days appear only when nonzero and a nonzero fraction takes all seven digits, as
                // in "1.02:03:04.5000000". Parse reads this form back.
                if (p.days > 0) out += std::to_string(p.days) + ".";
                AppendPadded(out, p.hours, 2);
                out += ':';
                AppendPadded(out, p.minutes, 2);
                out += ':';
                AppendPadded(out, p.seconds, 2);
                if (p.fraction != 0) {
                    out += '.';
                    AppendPadded(out, p.fraction, 7);
                }
                return out;
            case 'g':
            case 'G': {
                // For 1 day, 2 hours, 3 minutes and 4.5 seconds, 'g' gives "1:2:03:04.5" and 'G'
                // gives "1:02:03:04.5000000".
                bool full = format[0] == 'G';
                if (full || p.days > 0) out += std::to_string(p.days) + ":";
                AppendPadded(out, p.hours, full ? 2 : 1);
                out += ':';
                AppendPadded(out, p.minutes, 2);
                out += ':';
                AppendPadded(out, p.seconds, 2);
                if (full) {
                    out += '.';
                    AppendPadded(out, p.fraction, 7);
                } else if (p.fraction != 0) {
                    std::string digits;
                    // Padding before trimming keeps leading zeros: 50000 becomes "0050000", then
                    // "005". The fraction is nonzero, so the trimming loop stops at a digit.
                    AppendPadded(digits, p.fraction, 7);
                    while (digits.back() == '0') digits.pop_back();
                    out += '.' + digits;
                }
                return out;
            }
            default:
                BadFormat();
        }
    }
    return FormatCustom(ticks_, format);
}

// Parts out of range, as in "24:00", throw overflow_error; text of the wrong shape throws
// FormatException. Both messages quote the input.
TimeSpan TimeSpan::Parse(std::string_view text) {
    int64_t ticks = 0;
    switch (ParseTicks(text, ticks)) {
        case ParseError::None:
            return TimeSpan(ticks);
        case ParseError::Overflow:
            throw std::overflow_error("The TimeSpan string '" + std::string(text) +
                                      "' could not be parsed because at least one of the numeric components "
                                      "is out of range or contains too many digits.");
        case ParseError::Format:
            break;
    }
    throw FormatException("String '" + std::string(text) + "' was not recognized as a valid TimeSpan.");
}

// Malformed and out-of-range text both give nullopt, so callers cannot tell them apart.
std::optional<TimeSpan> TimeSpan::TryParse(std::string_view text) {
    int64_t ticks = 0;
    if (ParseTicks(text, ticks) != ParseError::None) return std::nullopt;
    return TimeSpan(ticks);
}

}  // namespace engine
