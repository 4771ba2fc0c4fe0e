#pragma once

#include <cmath>
#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/JSONDataSerializer.h"
#include "core/config/RewardItems.h"

// A value of the tag configuration the game cannot use (a negative price would add currency, a NaN
// release period never releases a room). The whole configuration is rejected, so the last good one
// stays; the message names the tag and the member.
class ConfigValueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Range checks where the tags are read. `where` is the tag, with the member after a dot when the
// value lies inside a record ("shop.items[2].price"). Each returns the value it accepted.
namespace ConfigCheck {

[[noreturn]] void Fail(std::string_view where, const std::string& problem);
std::string Text(double value);

// A count, balance, price, level or index: 0 or more.
template <class T>
requires std::integral<T> || std::floating_point<T>
T NonNegative(std::string_view where, T value) {
    if constexpr (std::floating_point<T>) {
        if (!std::isfinite(value)) Fail(where, Text(value) + " is not a finite number");
    }
    if (value < 0) Fail(where, Text(static_cast<double>(value)) + " is negative");
    return value;
}

// A time in seconds or days, a factor or a rate: finite and 0 or more.
inline float Time(std::string_view where, float value) {
    return NonNegative(where, value);
}

// A period that repeats (a release every so many days): finite and above 0.
inline float Period(std::string_view where, float value) {
    NonNegative(where, value);
    if (value == 0) Fail(where, "0 is not a period");
    return value;
}

// A probability: 0 to 1.
inline float Probability(std::string_view where, float value) {
    NonNegative(where, value);
    if (value > 1) Fail(where, Text(value) + " is not a probability (0 to 1)");
    return value;
}

// A minimum that is not above its maximum.
template <class T>
void Ordered(std::string_view where, T minimum, T maximum) {
    if (minimum > maximum)
        Fail(where, "the minimum " + Text(static_cast<double>(minimum)) + " is above the maximum " +
                        Text(static_cast<double>(maximum)));
}

// A table the game looks entries up in.
template <class C>
const C& NotEmpty(std::string_view where, const C& table) {
    if (table.empty()) Fail(where, "has no entries");
    return table;
}

// ----- values replaced by their default -------------------------------------------------------
// The checks added after the ones above do not reject the configuration: a value out of range is
// logged under "TAG_CONFIG" ("The tag configuration's "<where>": <problem>; <default> is used") and
// the caller's default is used in its place, so one bad number costs only itself.

void Replaced(std::string_view where, const std::string& problem, const std::string& fallback);

// An amount (a reward, a price, a count, a level, a weight): finite and 0 or more.
template <class T>
requires std::integral<T> || std::floating_point<T>
T AmountOr(std::string_view where, T value, T fallback) {
    if constexpr (std::floating_point<T>) {
        if (!std::isfinite(value)) {
            Replaced(where, Text(value) + " is not a finite number", Text(static_cast<double>(fallback)));
            return fallback;
        }
    }
    if (value < 0) {
        Replaced(where, Text(static_cast<double>(value)) + " is negative", Text(static_cast<double>(fallback)));
        return fallback;
    }
    return value;
}

// The unit a configured duration is written in.
enum class TimeUnit { Seconds, Minutes, Days };
// The longest duration any setting may name: ten years. No real cool-down, interval or time-out comes
// near it, and a time that far ahead still fits every clock it is added to (Unix seconds, ticks).
inline constexpr double MAX_DURATION_SECONDS = 10.0 * 365 * 24 * 60 * 60;
// The longest duration in a unit.
double MaxDuration(TimeUnit unit);
// "ten years (315360000 seconds)" and the like, for the log.
std::string LongestText(TimeUnit unit);

// A duration, cool-down or interval: finite, 0 or more, and at most ten years in its unit.
template <class T>
requires std::integral<T> || std::floating_point<T>
T DurationOr(std::string_view where, T value, T fallback, TimeUnit unit = TimeUnit::Seconds) {
    const T checked = AmountOr(where, value, fallback);
    if (checked != value) return checked;
    if (static_cast<double>(value) > MaxDuration(unit)) {
        Replaced(where, Text(static_cast<double>(value)) + " is longer than " + LongestText(unit),
                 Text(static_cast<double>(fallback)));
        return fallback;
    }
    return value;
}

// A rate or probability: 0 to 1.
float RateOr(std::string_view where, float value, float fallback);

// Every amount of the record (Xp, Coins, Bingos ...) 0 or more; a negative one becomes 0.
void AmountsOr(std::string_view where, RewardItems& items);
// The same for a reward given as configured JSON: a negative amount of a kind ("Coins", "Bingos",
// "Keys", "Times", "DaubHints", "AutoDaubs") is left out, and so is a power-up entry whose count
// is negative. Values of another shape are left to the granting side.
void AmountsOr(std::string_view where, Json& reward);

// An address the game fetches or opens: https:// (a host and no user info), plain http:// only to
// this machine (a local server in development and tests). Anything else (file://, other schemes,
// blanks or control characters) is refused.
bool IsSecureAddress(std::string_view url);
// An empty address stays empty (none configured); a refused one becomes the fallback.
std::string AddressOr(std::string_view where, std::string value, std::string fallback);

// A name or path inside a folder, such as a bundle's address below the content server or a scene's
// name: relative, plain segments joined by '/', none of them "." or ".." nor holding ':', '\\', '%',
// '?', '#' or control characters. So "../../etc/passwd", "/etc/passwd" and "file:///etc/passwd" are
// refused.
bool IsInsideFolder(std::string_view path);
// A content bundle's address: a path below the content server, or a complete address by the https
// rule (a configuration without a content server names its bundles whole). An empty address stays
// empty; a refused one becomes the fallback.
std::string BundleOr(std::string_view where, std::string value, std::string fallback);

}  // namespace ConfigCheck
