#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/runtime/DateTime.h"
#include "engine/runtime/FormatException.h"
#include "engine/runtime/TimeSpan.h"

// Number texts and composite formatting in the invariant culture.
//
// Numeric format strings: a standard specifier is one letter and an optional precision (C, D, E,
// F, G, N, P, R, X and their lower-case forms; "F" and "N" default to 2 decimals, "E" to 6);
// anything else is a custom pattern of 0 # . , % ‰ E0 E+0 ; with quoted or backslash-escaped
// literals ("0,0.", "0.##", "#,##0.00;(#,##0.00);zero").
// Doubles: the default text is the shortest one that reads back to the same value ("0.1",
// "1E+20"); standard specifiers round the exact binary value (halves of exactly representable
// values to even); custom patterns first round to 15 significant digits (7 for float) and then
// round halves away from zero. NaN and infinities are "NaN", "Infinity", "-Infinity" whatever the
// format. A negative value that rounds to zero keeps its sign ("-0.00").
namespace engine {

inline constexpr const char* kIndexOutOfArgumentList =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
inline constexpr const char* kBadFormatSpecifier = "Format specifier was invalid.";

template <typename T>
concept FormatInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                        !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                        !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

// A value with a ToString() of its own (game records, identifiers).
template <typename T>
concept HasToStringMember = requires(const T& value) {
    { value.ToString() } -> std::convertible_to<std::string>;
};

// One argument of a composite format: a number, bool ("True"/"False"), char, text, date-time,
// time span, nothing (written as empty text), or a callback that formats a value of the game's
// own under the item's format string. Enumerations are not accepted: convert them first.
class FormatArg {
public:
    using Formatter = std::function<std::string(std::string_view format)>;

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    template <FormatInteger T>
    FormatArg(T value) {
        if constexpr (std::is_signed_v<T>) {
            value_ = Integer{static_cast<int64_t>(value), static_cast<int>(sizeof(T))};
        } else {
            value_ = Unsigned{static_cast<uint64_t>(value), static_cast<int>(sizeof(T))};
        }
    }
    FormatArg(bool value) : value_(value) {}
    FormatArg(char value) : value_(value) {}
    FormatArg(double value) : value_(value) {}
    FormatArg(float value) : value_(value) {}
    FormatArg(const char* value) {
        if (value != nullptr) value_ = std::string(value);
    }
    FormatArg(std::string_view value) : value_(std::string(value)) {}
    FormatArg(const std::string& value) : value_(value) {}
    FormatArg(std::string&& value) : value_(std::move(value)) {}
    FormatArg(const DateTime& value) : value_(value) {}
    FormatArg(const TimeSpan& value) : value_(value) {}
    FormatArg(Formatter formatter) : value_(std::move(formatter)) {}
    template <typename T>
    requires std::is_constructible_v<FormatArg, const T&> FormatArg(const std::optional<T>& value) {
        if (value) *this = FormatArg(*value);
    }
    template <HasToStringMember T>
    requires(!std::is_same_v<T, FormatArg> && !std::is_same_v<T, DateTime> && !std::is_same_v<T, TimeSpan>)
        FormatArg(const T& value)
        : value_(std::string(value.ToString())) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

    // The argument's text under a format item's format string ("" for the default text).
    std::string ToString(std::string_view format = {}) const;

private:
    struct Integer {
        int64_t value;
        int bytes;
    };
    struct Unsigned {
        uint64_t value;
        int bytes;
    };
    std::variant<std::monostate, Integer, Unsigned, double, float, bool, char, std::string, DateTime,
                 TimeSpan, Formatter>
        value_;
};

// Composite formatting: "{index[,alignment][:format]}", "{{" and "}}" for braces. A positive
// alignment pads on the left, a negative one on the right (counted in code points). A malformed
// string throws FormatException ("Input string was not in a correct format."); an index beyond the
// arguments throws FormatException with kIndexOutOfArgumentList.
std::string Format(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
requires(std::is_constructible_v<FormatArg, const Args&>&&...) std::string
    Format(std::string_view format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return Format(format, std::span<const FormatArg>(list));
}

// A single value's text, as value.ToString(format) would give it: ToString(1234567L, "0,0.") is
// "1,234,567", ToString(0.1) is "0.1", ToString(true) is "True".
template <typename T>
requires std::is_constructible_v<FormatArg, const T&> std::string ToString(const T& value,
                                                                           std::string_view format = {}) {
    return FormatArg(value).ToString(format);
}

}  // namespace engine
