#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

// Conversions and integer arithmetic with fixed results where plain C++ would be undefined.
namespace engine {

inline constexpr const char* kArithmeticOverflow = "Arithmetic operation resulted in an overflow.";

// --- Rounding ---------------------------------------------------------------------------------

enum class MidpointRounding { ToEven, AwayFromZero, ToZero, ToNegativeInfinity, ToPositiveInfinity };

// To a whole number; halves go to the even neighbour by default.
double Round(double value, MidpointRounding mode = MidpointRounding::ToEven);
// To 0..15 decimals (scaled by a power of ten, so binary halves such as 2.675 may fall either
// way); other digit counts throw std::out_of_range. Values of 1e16 or more come back unchanged.
double Round(double value, int digits, MidpointRounding mode = MidpointRounding::ToEven);

// --- double to integer --------------------------------------------------------------------------

// Checked conversions: round halves to even, then throw std::overflow_error when the result does
// not fit (NaN included): "Value was either too large or too small for an Int32." for ToInt32,
// kArithmeticOverflow for ToInt64.
int32_t ConvertToInt32(double value);
int64_t ConvertToInt64(double value);

// Casts: truncate toward zero and saturate; NaN gives 0, values beyond the range give the nearest
// limit (+inf the maximum, -inf the minimum; negatives give 0 for the unsigned kinds).
int32_t CastToInt32(double value);
int64_t CastToInt64(double value);
uint32_t CastToUInt32(double value);
uint64_t CastToUInt64(double value);

// --- Integer arithmetic -------------------------------------------------------------------------

template <typename T>
concept WideInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) >= 4;

// Two's complement wrap-around.
template <WideInteger T>
constexpr T UncheckedAdd(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}
template <WideInteger T>
constexpr T UncheckedSubtract(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}
template <WideInteger T>
constexpr T UncheckedMultiply(T a, T b) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
}
template <WideInteger T>
constexpr T UncheckedNegate(T a) {
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(U{0} - static_cast<U>(a));
}

// Stop at the type's limits instead of wrapping.
template <WideInteger T>
constexpr T SaturatingAdd(T a, T b) {
    T result{};
    if (!__builtin_add_overflow(a, b, &result)) return result;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
template <WideInteger T>
constexpr T SaturatingMultiply(T a, T b) {
    T result{};
    if (!__builtin_mul_overflow(a, b, &result)) return result;
    return (a < 0) != (b < 0) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// Throw std::overflow_error(kArithmeticOverflow) instead of wrapping.
template <WideInteger T>
T CheckedAdd(T a, T b) {
    T result;
    if (__builtin_add_overflow(a, b, &result)) throw std::overflow_error(kArithmeticOverflow);
    return result;
}
template <WideInteger T>
T CheckedSubtract(T a, T b) {
    T result;
    if (__builtin_sub_overflow(a, b, &result)) throw std::overflow_error(kArithmeticOverflow);
    return result;
}
template <WideInteger T>
T CheckedMultiply(T a, T b) {
    T result;
    if (__builtin_mul_overflow(a, b, &result)) throw std::overflow_error(kArithmeticOverflow);
    return result;
}
// Between integer kinds; a value that does not fit throws.
template <std::integral To, std::integral From>
To CheckedCast(From value) {
    if (!std::in_range<To>(value)) throw std::overflow_error(kArithmeticOverflow);
    return static_cast<To>(value);
}
// The minimum value has no positive counterpart and throws.
template <WideInteger T>
requires std::is_signed_v<T> T CheckedAbs(T value) {
    if (value == std::numeric_limits<T>::min()) {
        throw std::overflow_error("Negating the minimum value of a twos complement number is invalid.");
    }
    return value < 0 ? -value : value;
}

// --- Parsing (invariant culture) ----------------------------------------------------------------

// Integers: optional white space around (and NULs at the end), an optional + or - sign, decimal digits only.
// Parse throws FormatException ("Input string was not in a correct format.") for other text and
// std::overflow_error ("Value was either too large or too small for an Int32." ...) for a value
// out of range; TryParse gives nothing in both cases. "-0" is a valid unsigned zero.
int32_t ParseInt32(std::string_view text);
int64_t ParseInt64(std::string_view text);
uint32_t ParseUInt32(std::string_view text);
uint64_t ParseUInt64(std::string_view text);
std::optional<int32_t> TryParseInt32(std::string_view text);
std::optional<int64_t> TryParseInt64(std::string_view text);
std::optional<uint32_t> TryParseUInt32(std::string_view text);
std::optional<uint64_t> TryParseUInt64(std::string_view text);

// Floating point: optional white space, sign, digits with ',' group separators before the point,
// '.', an exponent; or "NaN", "Infinity", "-Infinity" (any case). Too large gives an infinity, too
// small a zero. Parse throws FormatException.
double ParseDouble(std::string_view text);
float ParseSingle(std::string_view text);
std::optional<double> TryParseDouble(std::string_view text);
std::optional<float> TryParseSingle(std::string_view text);

}  // namespace engine
