/*
 * Rounds doubles, turns them into integers with a defined result or an exception for every input,
 * and parses numbers from text. Integer texts share one digit loop that works on a 64-bit
 * magnitude, after which sign and range are settled for the wanted type. Floating texts are
 * checked by hand and copied into a plain form for std::from_chars. The throwing and the optional
 * parsers rest on the same code and differ in how they report failure.
 */
#include "engine/runtime/Convert.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/runtime/FormatException.h"

namespace engine {
namespace {

// Powers of two are exact as doubles, whereas INT64_MAX would round up to 2^63. The range checks
// therefore compare with these and not with the integer limits.
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// std::round takes ties away from zero, so a tie is redone at half size, where it is no longer a
// tie: 2.5 becomes 1.25, then 1, then 2, and 3.5 becomes 1.75, then 2, then 4.
double RoundToEven(double value) {
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) rounded = 2.0 * std::round(value / 2.0);
    return rounded;
}

bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

enum class IntResult { Ok, Format, Overflow };

// Magnitude and sign of an integer text; overflow once the magnitude passes limit.
IntResult ParseMagnitude(std::string_view text, uint64_t limit, bool& negative, uint64_t& magnitude) {
    // Like the invariant integer parse, trailing NUL characters are allowed after the number.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // Comes after the NULs are stripped, so a space before them is accepted ("12 \0"), but a NUL
    // followed by a space is a format error.
    text = Trim(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return IntResult::Format;
    uint64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        if (c < '0' || c > '9') return IntResult::Format;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Asks whether value * 10 + digit would pass limit without computing it, as that could
        // wrap. With limit 2147483648 and value 214748364, digit 8 passes (214748364 is not
        // greater than 214748364) and 9 does not (the bound drops to 214748363).
        if (value > (limit - digit) / 10) {
            // The loop goes on, so that a wrong character later in the text still makes it a
            // format error rather than an overflow.
            overflow = true;
        } else {
            value = value * 10 + digit;
        }
    }
    if (overflow) return IntResult::Overflow;
    magnitude = value;
    return IntResult::Ok;
}

template <typename T>
IntResult ParseInteger(std::string_view text, T& result) {
    bool negative = false;
    uint64_t magnitude = 0;
    // A negative magnitude may reach one more than the maximum.
    uint64_t limit = std::is_signed_v<T> ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1
                                         : static_cast<uint64_t>(std::numeric_limits<T>::max());
    IntResult status = ParseMagnitude(text, limit, negative, magnitude);
    if (status != IntResult::Ok) return status;
    if (negative) {
        if (!std::is_signed_v<T>) {
            // For unsigned types "-0" is accepted as 0, while "-1" is an overflow and not a format
            // error.
            if (magnitude != 0) return IntResult::Overflow;
            result = 0;
            return IntResult::Ok;
        }
        result = static_cast<T>(0 - magnitude);  // wraps to the intended negative value
        return IntResult::Ok;
    }
    // The limit for signed types is one above the maximum, so "2147483648" gets through the digit
    // loop for int32_t and is stopped here.
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) return IntResult::Overflow;
    result = static_cast<T>(magnitude);
    return IntResult::Ok;
}

// Out-of-range numbers and malformed texts throw different exception types; the caller supplies
// the overflow text because it names the type.
template <typename T>
T ParseOrThrow(std::string_view text, const char* overflowMessage) {
    T result{};
    switch (ParseInteger(text, result)) {
        case IntResult::Ok:
            return result;
        case IntResult::Overflow:
            throw std::overflow_error(overflowMessage);
        case IntResult::Format:
            break;
    }
    throw FormatException(kInputStringNotInCorrectFormat);
}

template <typename T>
std::optional<T> TryParse(std::string_view text) {
    T result{};
    if (ParseInteger(text, result) != IntResult::Ok) return std::nullopt;
    return result;
}

// Lowers the ASCII letters of a alone, so b must be given in lower case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Accepts the text by its own grammar and builds clean, which from_chars can read: the leading
// plus and the commas are left out. "+1,234.5e2" becomes "1234.5e2" and gives 123450. An empty
// result means a malformed text; a number out of range still gives a value.
template <typename T>
std::optional<T> ParseFloating(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (EqualsIgnoreCase(body, "infinity") || body == "\xE2\x88\x9E") {
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    }
    // Compares the whole text and not body, so a signed "nan" is refused, while infinity may carry
    // a sign.
    if (EqualsIgnoreCase(text, "nan")) return std::numeric_limits<T>::quiet_NaN();

    // [digits with group separators][.digits][(e|E)[sign]digits]
    std::string clean = negative ? "-" : "";
    size_t i = 0;
    int mantissaDigits = 0;
    int firstNonZero = -1;  // decimal position of the first significant digit, for out-of-range results
    int integerDigits = 0;
    while (i < body.size() &&
           ((body[i] >= '0' && body[i] <= '9') || (body[i] == ',' && mantissaDigits > 0))) {
        if (body[i] != ',') {
            // Counts places from the first digit, zeros included. In "0.005" the 5 is at place 3
            // with one integer digit, so 1 - 3 = -2 and the number is 0.5e-2.
            if (body[i] != '0' && firstNonZero < 0) firstNonZero = integerDigits;
            clean += body[i];
            ++mantissaDigits;
            ++integerDigits;
        }
        ++i;
    }
    int fractionDigits = 0;
    if (i < body.size() && body[i] == '.') {
        clean += '.';
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') {
            if (body[i] != '0' && firstNonZero < 0) firstNonZero = integerDigits + fractionDigits;
            clean += body[i++];
            ++mantissaDigits;
            ++fractionDigits;
        }
    }
    // "5." and ".5" are accepted, a lone "." is not.
    if (mantissaDigits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        clean += 'e';
        ++i;
        size_t start = i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) clean += body[i++];
        size_t digitsStart = i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') clean += body[i++];
        if (i == digitsStart) return std::nullopt;
        std::string_view exp = body.substr(start, i - start);
        // from_chars for integers does not take a plus sign.
        if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
        // An exponent too long for 64 bits is replaced by a huge one of the same sign, since just
        // its direction matters below.
        if (ec != std::errc()) exponent = exp.front() == '-' ? -1'000'000'000LL : 1'000'000'000LL;
        (void)ptr;
    }
    // Anything left over, as in "12f" or "1 2", makes the whole text malformed.
    if (i != body.size()) return std::nullopt;

    T value{};
    auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first significant digit tells overflow from underflow.
        long long magnitude = firstNonZero < 0 ? -1'000'000'000LL : (integerDigits - firstNonZero) + exponent;
        // from_chars leaves value untouched here, so the result is chosen by size: "1e400" has 1 -
        // 0 + 400 = 401 and becomes infinity, "1e-400" has -399 and becomes zero. The sign is
        // kept, even on zero.
        T result = magnitude > 0 ? std::numeric_limits<T>::infinity() : T{0};
        return negative ? -result : result;
    }
    if (ec != std::errc() || ptr != clean.data() + clean.size()) return std::nullopt;
    return value;
}

}  // namespace

double Round(double value, MidpointRounding mode) {
    switch (mode) {
        case MidpointRounding::ToEven:
            return RoundToEven(value);
        case MidpointRounding::AwayFromZero:
            return std::round(value);
        case MidpointRounding::ToZero:
            return std::trunc(value);
        case MidpointRounding::ToNegativeInfinity:
            return std::floor(value);
        case MidpointRounding::ToPositiveInfinity:
            return std::ceil(value);
    }
    // Reached for a mode outside the enum; the value goes back unrounded.
    return value;
}

double Round(double value, int digits, MidpointRounding mode) {
    if (digits < 0 || digits > 15)
        throw std::out_of_range("Rounding digits must be between 0 and 15, inclusive.");
    // Doubles this large have no fraction left to round. Written as a negation so that NaN is
    // returned here too.
    if (!(std::fabs(value) < 1e16)) return value;
    double power10 = 1.0;
    for (int k = 0; k < digits; ++k) power10 *= 10.0;
    // Scales the wanted digits in front of the point, rounds, and scales back: 1.25 to one digit
    // is 12.5, which ToEven makes 12, giving 1.2.
    return Round(value * power10, mode) / power10;
}

int32_t ConvertToInt32(double value) {
    // The bounds differ because ties go to even: 2147483647.5 would round up to 2147483648 and is
    // refused, while -2147483648.5 rounds to the minimum and is allowed. NaN fails both
    // comparisons and throws.
    if (value >= 0 ? value < 2147483647.5 : value >= -2147483648.5) {
        return static_cast<int32_t>(RoundToEven(value));
    }
    throw std::overflow_error("Value was either too large or too small for an Int32.");
}

int64_t ConvertToInt64(double value) {
    double rounded = RoundToEven(value);
    // Rounds before checking, unlike the 32-bit version, as doubles near 2^63 have no halves. The
    // negated test makes NaN throw as well.
    if (!(rounded >= -kTwoPow63 && rounded < kTwoPow63)) throw std::overflow_error(kArithmeticOverflow);
    return static_cast<int64_t>(rounded);
}

// Drops the fraction and clamps to the int32_t range instead of throwing. NaN is caught first,
// because it fails both range tests and casting it is undefined.
int32_t CastToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= kTwoPow31) return INT32_MAX;
    // Values such as -2147483648.9 still truncate to the minimum, so clamping starts a whole unit
    // lower.
    if (value <= -kTwoPow31 - 1) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int64_t CastToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= kTwoPow63) return INT64_MAX;
    // -2^63 itself fits int64_t, so it is left to the cast.
    if (value < -kTwoPow63) return INT64_MIN;
    return static_cast<int64_t>(value);
}

uint32_t CastToUInt32(double value) {
    // Values between -1 and 0 truncate to 0 and may go through the cast; from -1 down they are
    // clamped to 0.
    if (std::isnan(value) || value <= -1.0) return 0;
    if (value >= kTwoPow32) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

uint64_t CastToUInt64(double value) {
    if (std::isnan(value) || value <= -1.0) return 0;
    if (value >= kTwoPow64) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

int32_t ParseInt32(std::string_view text) {
    return ParseOrThrow<int32_t>(text, "Value was either too large or too small for an Int32.");
}
int64_t ParseInt64(std::string_view text) {
    return ParseOrThrow<int64_t>(text, "Value was either too large or too small for an Int64.");
}
uint32_t ParseUInt32(std::string_view text) {
    return ParseOrThrow<uint32_t>(text, "Value was either too large or too small for a UInt32.");
}
uint64_t ParseUInt64(std::string_view text) {
    return ParseOrThrow<uint64_t>(text, "Value was either too large or too small for a UInt64.");
}
std::optional<int32_t> TryParseInt32(std::string_view text) {
    return TryParse<int32_t>(text);
}
std::optional<int64_t> TryParseInt64(std::string_view text) {
    return TryParse<int64_t>(text);
}
std::optional<uint32_t> TryParseUInt32(std::string_view text) {
    return TryParse<uint32_t>(text);
}
std::optional<uint64_t> TryParseUInt64(std::string_view text) {
    return TryParse<uint64_t>(text);
}

std::optional<double> TryParseDouble(std::string_view text) {
    return ParseFloating<double>(text);
}
// Parsed straight into a float, so the text is rounded once and the float range applies: "1e39"
// gives infinity here but a finite double above.
std::optional<float> TryParseSingle(std::string_view text) {
    return ParseFloating<float>(text);
}

// Throws for a malformed text alone; a number out of range comes back as infinity or zero.
double ParseDouble(std::string_view text) {
    std::optional<double> value = TryParseDouble(text);
    if (!value) throw FormatException(kInputStringNotInCorrectFormat);
    return *value;
}

float ParseSingle(std::string_view text) {
    std::optional<float> value = TryParseSingle(text);
    if (!value) throw FormatException(kInputStringNotInCorrectFormat);
    return *value;
}

}  // namespace engine
